// A host program that has set libgcrypt up itself keeps its setup: the reader neither
// re-initialises nor changes it, and still derives and unwraps keys. (Each case runs in a
// child process of its own, so each sees libgcrypt fresh.)
#include <gtest/gtest.h>

#include <gcrypt.h>

#include <cstdio>
#include <cstdlib>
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

// Each case runs in a child (a death-test fork) so that libgcrypt starts uninitialised.
bool HostWithoutSecureMemory() {
    if (gcry_check_version(nullptr) == nullptr) {
        return false;
    }
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    InitGcrypt();
    SecureBytes bytes(32);
    // The host turned secure memory off; the reader falls back to plain memory.
    return gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) &&
           FirstVector() == "0c60c80f961f0e71f3a9b524af6012062fe037a6" && bytes.Data() != nullptr &&
           !gcry_is_secure(bytes.Data());
}

bool HostWithSecureMemory() {
    if (gcry_check_version(nullptr) == nullptr) {
        return false;
    }
    gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
    gcry_control(GCRYCTL_INIT_SECMEM, 16384, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    InitGcrypt();
    SecureBytes bytes(32);
    return FirstVector() == "0c60c80f961f0e71f3a9b524af6012062fe037a6" &&
           gcry_is_secure(bytes.Data());
}

bool NoHost() {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
        return false;
    }
    InitGcrypt();
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
        return false;
    }
    // More keys than the first pool holds: the pool grows and they stay in it.
    std::vector<SecureBytes> many;
    for (int i = 0; i < 2000; ++i) {
        many.emplace_back(64);
        if (!gcry_is_secure(many.back().Data())) {
            return false;
        }
    }
    return FirstVector() == "0c60c80f961f0e71f3a9b524af6012062fe037a6";
}

TEST(GcryptHost, AHostWithoutSecureMemoryKeepsItsChoice) {
    EXPECT_EXIT(std::_Exit(HostWithoutSecureMemory() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(GcryptHost, AHostWithSecureMemoryKeepsItsPool) {
    EXPECT_EXIT(std::_Exit(HostWithSecureMemory() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(GcryptHost, WithoutAHostTheReaderSetsUpSecureMemory) {
    EXPECT_EXIT(std::_Exit(NoHost() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
