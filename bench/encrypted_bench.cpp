// The two costs of an encrypted backup, each beside the same work done by libgcrypt alone in
// the same run: the password key of a real-strength key bag (10,000,000 PBKDF2-HMAC-SHA256
// rounds, then 10,000 of HMAC-SHA1; goal within 1.2 times), and decrypting a 100 MB database
// into memory and opening it (goal within 1.5 times of reading the file and AES-256-CBC alone).
// Prints the times and their ratios; asserts nothing. Run by hand: build/bin/encrypted_bench.
#include <fcntl.h>
#include <gcrypt.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "bench_util.h"
#include "encrypted_fixture.h"
#include "kind/kind.h"
#include "mbdb/backup_crypto.h"
#include "mbdb/key_bag.h"
#include "mbdb/open_manifest.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Derivation() {
    const std::string password = "a password of the owner";
    fixture::KeyBagOptions options;
    options.dpic = 10000000;
    options.iterations = 10000;
    std::map<uint32_t, std::string> classKeys;
    std::printf("making a real-strength key bag...\n");
    const std::string bag = fixture::MakeKeyBag(password, options, &classKeys);

    // Alternating rounds, so that both see the same load of the machine.
    constexpr int kRounds = 3;
    std::vector<double> ours;
    std::vector<double> theirs;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        // The reader: the bag read, the key derived, every class key unwrapped.
        auto start = Clock::now();
        KeyBag parsed;
        ClassKeys keys;
        SecureBytes passwordKey;
        ok = ok && ParseKeyBag(reinterpret_cast<const uint8_t*>(bag.data()), bag.size(), &parsed) &&
             DerivePasswordKey(password.c_str(), password.size(), parsed, &passwordKey) &&
             keys.Unlock(parsed, passwordKey) == UnwrapResult::kUnwrapped;
        ours.push_back(Seconds(start));

        // libgcrypt alone: the two derivations.
        start = Clock::now();
        unsigned char first[32];
        unsigned char second[32];
        gcry_kdf_derive(password.data(), password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA256,
                        options.dpsl.data(), options.dpsl.size(), options.dpic, sizeof first,
                        first);
        gcry_kdf_derive(first, sizeof first, GCRY_KDF_PBKDF2, GCRY_MD_SHA1, options.salt.data(),
                        options.salt.size(), options.iterations, sizeof second, second);
        theirs.push_back(Seconds(start));
    }
    const double mine = Median(ours);
    const double alone = Median(theirs);
    std::printf(
        "key derivation: ours %.3f s (%s), gcry_kdf_derive alone %.3f s, ratio %.3f "
        "(goal 1.2)\n",
        mine, ok ? "unlocked" : "FAILED", alone, mine / alone);
    bench::Result("encrypted: key derivation", bench::Format("%.3f s", mine),
                  bench::Format("%.3f s", alone), mine / alone, "<= 1.2x",
                  ok && mine / alone <= 1.2);
}

void DatabaseDecryption() {
    constexpr int kRounds = 5;
    fixture::TempDir temp;
    fixture::BackupBuilder builder(temp.Path(), "big");
    fixture::KeyBagOptions options;
    builder.Layout(fixture::ManifestLayout::kDatabase).DeviceName("Big").EncryptWith("pw", options);
    // 100 blobs of 1 MiB: a database of about 100 MB.
    builder.AddDatabase(
        "HomeDomain", "Library/SMS/sms.db",
        "CREATE TABLE t (b BLOB);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100)"
        " INSERT INTO t SELECT randomblob(1000000) FROM c;");
    builder.Write();
    const std::string stored = builder.StoredPath("HomeDomain", "Library/SMS/sms.db");
    const std::string encrypted = fixture::ReadFile(stored);  // also warms the page cache
    std::printf("database: %.1f MB encrypted\n", static_cast<double>(encrypted.size()) / 1e6);

    auto manifest = OpenManifest(builder.Folder(), true);
    const std::string descriptionBytes = fixture::ReadFile(builder.Folder() + "Manifest.plist");
    plist_t description = nullptr;
    plist_from_bin(descriptionBytes.data(), static_cast<uint32_t>(descriptionBytes.size()),
                   &description);
    auto data = [&](const char* key) {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(plist_dict_get_item(description, key), &bytes, &length);
        std::string out(bytes, static_cast<size_t>(length));
        std::free(bytes);
        return out;
    };
    if (manifest->Unlock("pw", data("BackupKeyBag"), data("ManifestKey")) != kUnlockReadable) {
        std::printf("unlock FAILED\n");
        plist_free(description);
        return;
    }
    const ManifestRecord* entry = manifest->FindFirst("HomeDomain", "Library/SMS/sms.db");
    ManifestDetails details;
    manifest->Details(*entry, &details);
    // The file key for libgcrypt alone, unwrapped outside the timed work.
    KeyBag bag;
    const std::string bagBytes = data("BackupKeyBag");
    ParseKeyBag(reinterpret_cast<const uint8_t*>(bagBytes.data()), bagBytes.size(), &bag);
    SecureBytes passwordKey;
    ClassKeys keys;
    SecureBytes fileKey;
    DerivePasswordKey("pw", 2, bag, &passwordKey);
    keys.Unlock(bag, passwordKey);
    keys.UnwrapFileKey(details.encryptionKey, &fileKey);
    const std::string fileKeyRaw(reinterpret_cast<const char*>(fileKey.Data()), fileKey.Size());
    plist_free(description);
    std::vector<double> ours;
    std::vector<double> theirs;
    size_t rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The reader: read, unwrap the file key, decrypt in place, open from memory, one query.
        auto start = Clock::now();
        {
            BackupDatabase db;
            db.OpenRecord(manifest.get(), entry);
            db.Run("SELECT count(*) FROM t", [&](const BackupRow&) { ++rows; });
        }
        ours.push_back(Seconds(start));

        // libgcrypt alone: read the file, AES-256-CBC over it.
        start = Clock::now();
        std::string buffer(encrypted.size(), '\0');
        const int fd = open(stored.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = read(fd, &buffer[done], buffer.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        close(fd);
        gcry_cipher_hd_t cipher = nullptr;
        const unsigned char iv[16] = {};
        gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0);
        gcry_cipher_setkey(cipher, fileKeyRaw.data(), fileKeyRaw.size());
        gcry_cipher_setiv(cipher, iv, sizeof iv);
        gcry_cipher_decrypt(cipher, &buffer[0], buffer.size(), nullptr, 0);
        gcry_cipher_close(cipher);
        theirs.push_back(Seconds(start));
    }
    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf(
        "100 MB database: ours %.3f s (%zu query rows), read + AES-256-CBC alone %.3f s, "
        "ratio %.3f (goal 1.5)\n",
        a, rows, b, a / b);
    bench::Result("encrypted: open a 100 MB database", bench::Format("%.3f s", a),
                  bench::Format("%.3f s", b), a / b, "<= 1.5x", a / b <= 1.5);
}

}  // namespace

int main() {
    InitGcrypt();
    DatabaseDecryption();
    Derivation();
    return 0;
}
