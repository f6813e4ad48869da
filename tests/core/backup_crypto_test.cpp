// The key bag reader and the cryptography of encrypted backups: pinned to published vectors
// (RFC 3394, RFC 6070, RFC 7914) and to key bags the fixture writes from the format.
#include <gtest/gtest.h>

#include <gcrypt.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "encrypted_fixture.h"
#include "mbdb/backup_crypto.h"
#include "mbdb/key_bag.h"

namespace {

std::string Hex(const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 15]);
    }
    return out;
}

std::string Hex(const SecureBytes& bytes) {
    return Hex(bytes.Data(), bytes.Size());
}

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

SecureBytes Secure(const std::string& bytes) {
    SecureBytes out(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.Data());
    return out;
}

const uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

struct KdfCase {
    const char* name;
    std::string password;
    std::string salt;
    uint32_t rounds;
    bool sha256;
    const char* expected;
};

void PrintTo(const KdfCase& row, std::ostream* out) {
    *out << row.name;
}

class PublishedKdf : public testing::TestWithParam<KdfCase> {};

TEST_P(PublishedKdf, MatchesThePublishedKey) {
    const KdfCase& row = GetParam();
    SecureBytes key;
    const size_t size = std::string(row.expected).size() / 2;
    ASSERT_TRUE(Pbkdf2(Bytes(row.password), row.password.size(), row.salt, row.rounds, row.sha256,
                       size, &key));
    EXPECT_EQ(Hex(key), row.expected);
    EXPECT_TRUE(gcry_is_secure(key.Data()));
}

// RFC 6070 (PBKDF2-HMAC-SHA1) and RFC 7914 section 11 (PBKDF2-HMAC-SHA256).
INSTANTIATE_TEST_SUITE_P(
    Vectors, PublishedKdf,
    testing::Values(KdfCase{"rfc6070_c1", "password", "salt", 1, false,
                            "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
                    KdfCase{"rfc6070_c2", "password", "salt", 2, false,
                            "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
                    KdfCase{"rfc6070_c4096", "password", "salt", 4096, false,
                            "4b007901b765489abead49d926f721d065a429c1"},
                    KdfCase{"rfc6070_long", "passwordPASSWORDpassword",
                            "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, false,
                            "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
                    KdfCase{"rfc6070_nul", std::string("pass\0word", 9), std::string("sa\0lt", 5),
                            4096, false, "56fa6aa75548099dcc37d7f03425e0c3"},
                    KdfCase{"rfc7914_c1", "passwd", "salt", 1, true,
                            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
                    KdfCase{"rfc7914_c80000", "Password", "NaCl", 80000, true,
                            "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                            "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"}),
    [](const testing::TestParamInfo<KdfCase>& row) { return std::string(row.param.name); });

struct WrapCase {
    const char* name;
    const char* kek;
    const char* key;
    const char* wrapped;
};

void PrintTo(const WrapCase& row, std::ostream* out) {
    *out << row.name;
}

class PublishedWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(PublishedWrap, UnwrapsThePublishedExample) {
    const WrapCase& row = GetParam();
    const SecureBytes kek = Secure(Unhex(row.kek));
    const std::string wrapped = Unhex(row.wrapped);
    SecureBytes key;
    ASSERT_EQ(UnwrapKey(kek, Bytes(wrapped), wrapped.size(), &key), UnwrapResult::kUnwrapped);
    EXPECT_EQ(Hex(key), row.key);
    EXPECT_TRUE(gcry_is_secure(key.Data()));
    // The fixture's wrapping gives the published ciphertext too.
    EXPECT_EQ(fixture::WrapKey(Unhex(row.kek), Unhex(row.key)), wrapped);
    // One flipped bit anywhere fails the integrity check.
    for (size_t i = 0; i < wrapped.size(); i += 7) {
        std::string damaged = wrapped;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        SecureBytes none;
        EXPECT_EQ(UnwrapKey(kek, Bytes(damaged), damaged.size(), &none), UnwrapResult::kIntegrity)
            << "byte " << i;
        EXPECT_TRUE(none.Empty());
    }
}

// RFC 3394 sections 4.3, 4.5 and 4.6: key data of 128, 192 and 256 bits under a 256-bit KEK.
INSTANTIATE_TEST_SUITE_P(
    Rfc3394, PublishedWrap,
    testing::Values(
        WrapCase{
            "key128_kek256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
            "00112233445566778899aabbccddeeff", "64e8c3f9ce0f5ba263e9777905818a2a93c8191e7d6e8ae7"},
        WrapCase{"key192_kek256",
                 "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                 "00112233445566778899aabbccddeeff0001020304050607",
                 "a8f9bc1612c68b3ff6e6f4fbe30e71e4769c8b80a32cb8958cd5d17d6b254da1"},
        WrapCase{
            "key256_kek256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
            "00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f",
            "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"}),
    [](const testing::TestParamInfo<WrapCase>& row) { return std::string(row.param.name); });

TEST(UnwrapKey, RefusesWrongLengths) {
    const SecureBytes kek = Secure(std::string(32, '\x01'));
    const std::string wrapped(40, '\x02');
    SecureBytes out;
    EXPECT_EQ(UnwrapKey(kek, Bytes(wrapped), 16, &out), UnwrapResult::kBadInput);
    EXPECT_EQ(UnwrapKey(kek, Bytes(wrapped), 39, &out), UnwrapResult::kBadInput);
    EXPECT_EQ(UnwrapKey(Secure(std::string(31, '\x01')), Bytes(wrapped), 40, &out),
              UnwrapResult::kBadInput);
    EXPECT_TRUE(out.Empty());
}

TEST(KeyBag, ReadsTheFixtureBagAndUnlocksItsClasses) {
    std::map<uint32_t, std::string> classKeys;
    const std::string bag = fixture::MakeKeyBag("alpine", fixture::KeyBagOptions(), &classKeys);
    KeyBag parsed;
    ASSERT_TRUE(ParseKeyBag(Bytes(bag), bag.size(), &parsed));
    EXPECT_EQ(parsed.version, 3u);
    EXPECT_EQ(parsed.iterations, 10u);
    EXPECT_TRUE(parsed.hasDoubleProtection);
    EXPECT_EQ(parsed.doubleProtectionIterations, 10u);
    EXPECT_EQ(parsed.uuid, std::string(16, '\x11'));
    ASSERT_EQ(parsed.classes.size(), 11u);

    SecureBytes passwordKey;
    ASSERT_TRUE(DerivePasswordKey("alpine", 6, parsed, &passwordKey));
    EXPECT_TRUE(gcry_is_secure(passwordKey.Data()));
    ClassKeys keys;
    ASSERT_EQ(keys.Unlock(parsed, passwordKey), UnwrapResult::kUnwrapped);
    for (const auto& [protectionClass, raw] : classKeys) {
        const SecureBytes* key = keys.Find(protectionClass);
        ASSERT_NE(key, nullptr) << protectionClass;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(key->Data()), key->Size()), raw);
        EXPECT_TRUE(gcry_is_secure(key->Data()));
    }
    EXPECT_EQ(keys.Find(12), nullptr);

    // A file key: class 3, wrapped under class 3's key.
    const std::string fileKey(32, '\x42');
    SecureBytes unwrapped;
    ASSERT_EQ(keys.UnwrapFileKey(fixture::StoredKey(3, fixture::WrapKey(classKeys[3], fileKey)),
                                 &unwrapped),
              UnwrapResult::kUnwrapped);
    EXPECT_EQ(Hex(unwrapped), Hex(Bytes(fileKey), fileKey.size()));
    // A class the bag lacks, a key of the wrong length, one wrapped under another class.
    EXPECT_EQ(keys.UnwrapFileKey(fixture::StoredKey(40, fixture::WrapKey(classKeys[3], fileKey)),
                                 &unwrapped),
              UnwrapResult::kBadInput);
    EXPECT_EQ(keys.UnwrapFileKey(fixture::StoredKey(3, std::string(32, '\0')), &unwrapped),
              UnwrapResult::kBadInput);
    EXPECT_EQ(keys.UnwrapFileKey(fixture::StoredKey(4, fixture::WrapKey(classKeys[3], fileKey)),
                                 &unwrapped),
              UnwrapResult::kIntegrity);
}

TEST(KeyBag, AWrongPasswordFailsTheIntegrityCheck) {
    std::map<uint32_t, std::string> classKeys;
    for (bool doubleProtection : {true, false}) {
        fixture::KeyBagOptions options;
        options.doubleProtection = doubleProtection;
        const std::string bag = fixture::MakeKeyBag("alpine", options, &classKeys);
        KeyBag parsed;
        ASSERT_TRUE(ParseKeyBag(Bytes(bag), bag.size(), &parsed));
        SecureBytes right;
        ASSERT_TRUE(DerivePasswordKey("alpine", 6, parsed, &right));
        ClassKeys keys;
        EXPECT_EQ(keys.Unlock(parsed, right), UnwrapResult::kUnwrapped);
        SecureBytes wrong;
        ASSERT_TRUE(DerivePasswordKey("alpine2", 7, parsed, &wrong));
        EXPECT_EQ(keys.Unlock(parsed, wrong), UnwrapResult::kIntegrity);
        EXPECT_TRUE(keys.Empty());
    }
}

// A bag of the given items: a header, then one class.
std::string Bag(const std::string& header, const std::string& classes) {
    return header + classes;
}

std::string Header(bool salt = true, bool iter = true, uint32_t rounds = 10) {
    std::string out = fixture::KeyBagItem("VERS", fixture::Be32(3)) +
                      fixture::KeyBagItem("UUID", std::string(16, 'u'));
    if (salt) {
        out += fixture::KeyBagItem("SALT", std::string(20, 's'));
    }
    if (iter) {
        out += fixture::KeyBagItem("ITER", fixture::Be32(rounds));
    }
    return out;
}

std::string Class(uint32_t protectionClass, size_t wrappedBytes = 40, bool wpky = true) {
    std::string out = fixture::KeyBagItem("UUID", std::string(16, 'c')) +
                      fixture::KeyBagItem("CLAS", fixture::Be32(protectionClass)) +
                      fixture::KeyBagItem("WRAP", fixture::Be32(2));
    if (wpky) {
        out += fixture::KeyBagItem("WPKY", std::string(wrappedBytes, 'w'));
    }
    return out;
}

struct BadBagCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadBagCase& row, std::ostream* out) {
    *out << row.name;
}

class BadKeyBag : public testing::TestWithParam<BadBagCase> {};

TEST_P(BadKeyBag, IsRefused) {
    const std::string& bytes = GetParam().bytes;
    KeyBag parsed;
    EXPECT_FALSE(ParseKeyBag(Bytes(bytes), bytes.size(), &parsed));
}

const std::string kWhole = Bag(Header(), Class(1) + Class(3));

INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeyBag,
    testing::Values(
        BadBagCase{"empty", ""},
        BadBagCase{"cut_in_a_tag", kWhole.substr(0, kWhole.size() - 44 - 5)},
        BadBagCase{"cut_in_a_value", kWhole.substr(0, kWhole.size() - 3)},
        BadBagCase{"length_past_the_end",
                   Header() + Class(1) + "WPKY" + fixture::Be32(1000) + std::string(40, 'w')},
        BadBagCase{"length_near_4g", Header() + "SALT" + fixture::Be32(0xFFFFFFF0u)},
        BadBagCase{"no_salt", Bag(Header(false), Class(1))},
        BadBagCase{"no_iter", Bag(Header(true, false), Class(1))},
        BadBagCase{"iter_zero", Bag(Header(true, true, 0), Class(1))},
        BadBagCase{"iter_absurd", Bag(Header(true, true, 0xFFFFFFFFu), Class(1))},
        BadBagCase{"iter_above_bound", Bag(Header(true, true, kMaxKeyBagRounds + 1), Class(1))},
        BadBagCase{"iter_not_four_bytes",
                   Header(true, false) + fixture::KeyBagItem("ITER", "\x01") + Class(1)},
        BadBagCase{"dpic_zero", Header() + fixture::KeyBagItem("DPIC", fixture::Be32(0)) +
                                    fixture::KeyBagItem("DPSL", std::string(20, 'd')) + Class(1)},
        BadBagCase{"dpic_absurd",
                   Header() + fixture::KeyBagItem("DPIC", fixture::Be32(4000000000u)) +
                       fixture::KeyBagItem("DPSL", std::string(20, 'd')) + Class(1)},
        BadBagCase{"dpsl_without_dpic",
                   Header() + fixture::KeyBagItem("DPSL", std::string(20, 'd')) + Class(1)},
        BadBagCase{"no_class", Header()},
        BadBagCase{"class_without_wpky", Bag(Header(), Class(1) + Class(2, 40, false))},
        BadBagCase{"wpky_short", Bag(Header(), Class(1, 32))},
        BadBagCase{"wpky_long", Bag(Header(), Class(1, 48))},
        BadBagCase{"class_without_clas",
                   Header() + fixture::KeyBagItem("UUID", std::string(16, 'c')) +
                       fixture::KeyBagItem("WPKY", std::string(40, 'w'))}),
    [](const testing::TestParamInfo<BadBagCase>& row) { return std::string(row.param.name); });

TEST(KeyBag, ReadsTheWholeBagTheBadCasesStartFrom) {
    KeyBag parsed;
    ASSERT_TRUE(ParseKeyBag(Bytes(kWhole), kWhole.size(), &parsed));
    ASSERT_EQ(parsed.classes.size(), 2u);
    EXPECT_EQ(parsed.classes[1].protectionClass, 3u);
    EXPECT_NE(FindKeyBagClass(parsed, 1), nullptr);
    EXPECT_EQ(FindKeyBagClass(parsed, 2), nullptr);
    // Rounds at the bound are still read.
    const std::string atBound = Bag(Header(true, true, kMaxKeyBagRounds), Class(1));
    EXPECT_TRUE(ParseKeyBag(Bytes(atBound), atBound.size(), &parsed));
}

struct ContentCase {
    const char* name;
    size_t plainBytes;
    // Changes the encrypted bytes; returns the size the record claims.
    std::function<uint64_t(std::string* encrypted, size_t plainBytes)> damage;
    bool readable;
};

void PrintTo(const ContentCase& row, std::ostream* out) {
    *out << row.name;
}

class Content : public testing::TestWithParam<ContentCase> {};

TEST_P(Content, DecryptsOnlyWholeContent) {
    const ContentCase& row = GetParam();
    const std::string rawKey(32, '\x37');
    std::string plain(row.plainBytes, '\0');
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<char>(i * 13 + 1);
    }
    std::string encrypted = fixture::EncryptContent(rawKey, plain);
    const uint64_t size = row.damage(&encrypted, row.plainBytes);
    std::string out;
    EXPECT_EQ(DecryptContent(Secure(rawKey), Bytes(encrypted), encrypted.size(), size, &out),
              row.readable);
    if (row.readable) {
        EXPECT_EQ(out, plain.substr(0, static_cast<size_t>(size)));
    } else {
        EXPECT_TRUE(out.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Content,
    testing::Values(
        ContentCase{"whole", 1000, [](std::string*, size_t n) { return uint64_t{n}; }, true},
        ContentCase{"block_multiple", 64, [](std::string*, size_t n) { return uint64_t{n}; }, true},
        ContentCase{"empty_plain", 0, [](std::string*, size_t) { return uint64_t{0}; }, true},
        ContentCase{"size_cuts_it", 1000, [](std::string*, size_t) { return uint64_t{10}; }, true},
        ContentCase{"size_past_content", 1000,
                    [](std::string*, size_t n) { return uint64_t{n + 1}; }, false},
        ContentCase{"not_a_block_multiple", 1000,
                    [](std::string* e, size_t n) {
                        e->pop_back();
                        return uint64_t{n};
                    },
                    false},
        ContentCase{"nothing", 1000,
                    [](std::string* e, size_t) {
                        e->clear();
                        return uint64_t{0};
                    },
                    false},
        ContentCase{"bad_padding", 1000,
                    [](std::string* e, size_t n) {
                        // The last block decrypts to garbage: its padding is bad.
                        (*e)[e->size() - 1] = static_cast<char>((*e)[e->size() - 1] ^ 0x55);
                        return uint64_t{n};
                    },
                    false}),
    [](const testing::TestParamInfo<ContentCase>& row) { return std::string(row.param.name); });

}  // namespace
