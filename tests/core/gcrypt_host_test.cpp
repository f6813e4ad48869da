// A host program that has set libgcrypt up itself keeps its setup: the reader neither
// re-initialises nor changes it, and still derives and unwraps keys. (Each case runs in a
// process of its own, so each sees libgcrypt fresh.)
#include <gtest/gtest.h>

#include <gcrypt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mbdb/backup_crypto.h"

namespace {

const uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// RFC 6070's first vector through the reader.
std::string FirstVector() {
    SecureBytes key;
    const std::string password = "password";
    if (!Pbkdf2(Bytes(password), password.size(), "salt", 1, false, 20, &key)) {
        return std::string();
    }
    std::string hex;
    for (size_t i = 0; i < key.Size(); ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", key.Data()[i]);
        hex += digits;
    }
    return hex;
}

TEST(GcryptHost, AHostWithoutSecureMemoryKeepsItsChoice) {
    ASSERT_NE(gcry_check_version(nullptr), nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    InitGcrypt();
    EXPECT_TRUE(gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P));
    EXPECT_EQ(FirstVector(), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    SecureBytes bytes(32);
    ASSERT_NE(bytes.Data(), nullptr);
    // The host turned secure memory off; the reader falls back to plain memory.
    EXPECT_FALSE(gcry_is_secure(bytes.Data()));
}

TEST(GcryptHost, AHostWithSecureMemoryKeepsItsPool) {
    ASSERT_NE(gcry_check_version(nullptr), nullptr);
    gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
    gcry_control(GCRYCTL_INIT_SECMEM, 16384, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    InitGcrypt();
    EXPECT_EQ(FirstVector(), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    SecureBytes bytes(32);
    EXPECT_TRUE(gcry_is_secure(bytes.Data()));
}

TEST(GcryptHost, WithoutAHostTheReaderSetsUpSecureMemory) {
    EXPECT_FALSE(gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P));
    InitGcrypt();
    EXPECT_TRUE(gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P));
    // More keys than the first pool holds: the pool grows and they stay in it.
    std::vector<SecureBytes> many;
    for (int i = 0; i < 2000; ++i) {
        many.emplace_back(64);
        ASSERT_TRUE(gcry_is_secure(many.back().Data())) << i;
    }
    EXPECT_EQ(FirstVector(), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
}

}  // namespace
