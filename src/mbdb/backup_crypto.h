// The cryptography of encrypted backups, all of it done by libgcrypt: the password key
// (PBKDF2), AES key unwrap (RFC 3394) of class and file keys, and AES-256-CBC content with a
// zero IV and PKCS#7 padding. Key material lives in libgcrypt's secure memory and is wiped
// when released.
#ifndef MBDB_BACKUP_CRYPTO_H
#define MBDB_BACKUP_CRYPTO_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "mbdb/key_bag.h"

// Makes libgcrypt ready once per process. When the host program has finished libgcrypt's
// initialisation already, its choices stand; otherwise a pool of secure memory is set up
// (growing as needed, without a warning where pages cannot be locked) and initialisation is
// finished, as a library may do for a host that does not use libgcrypt itself.
void InitGcrypt();

// Bytes in libgcrypt's secure memory, wiped and released with the object. Move-only.
class SecureBytes {
  public:
    SecureBytes() = default;
    explicit SecureBytes(size_t size);
    ~SecureBytes();
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

  private:
    void Release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// PBKDF2 over `password` with HMAC-SHA1 (`sha256` false) or HMAC-SHA256; false when
// libgcrypt refuses (zero rounds, no memory).
bool Pbkdf2(const uint8_t* password, size_t passwordSize, const std::string& salt, uint32_t rounds,
            bool sha256, size_t keySize, SecureBytes* out);

// The 32-byte password key of a key bag: PBKDF2-HMAC-SHA256 over the password with DPSL and
// DPIC when the bag has them, then PBKDF2-HMAC-SHA1 over that (or over the password) with
// SALT and ITER. The password (`size` bytes) is read in place and copied nowhere.
bool DerivePasswordKey(const char* password, size_t size, const KeyBag& bag, SecureBytes* out);

// What unwrapping a key gave.
enum class UnwrapResult {
    kUnwrapped,  // the key is in the output
    kIntegrity,  // the integrity check failed: the wrapping key is the wrong one
    kBadInput,   // wrong lengths, or libgcrypt refused
};

// AES key unwrap (RFC 3394) of `wrapped` (8 bytes longer than the key, a multiple of 8, at
// least 24) under `kek` (16, 24 or 32 bytes).
UnwrapResult UnwrapKey(const SecureBytes& kek, const uint8_t* wrapped, size_t wrappedSize,
                       SecureBytes* out);

// The class keys of an unlocked backup, by protection class.
class ClassKeys {
  public:
    // Unwraps every class key of the bag that the password key wraps (WRAP & 2): kUnwrapped
    // when at least one was, kIntegrity for a wrong password, kBadInput when the bag holds no
    // class the password opens.
    UnwrapResult Unlock(const KeyBag& bag, const SecureBytes& passwordKey);
    // The key of a class; null when the bag lacks it or it is not unlocked.
    const SecureBytes* Find(uint32_t protectionClass) const;
    // Unwraps a wrapped file key as backups store it: a 4-byte little-endian protection
    // class, then the key wrapped under that class's key. kBadInput for a class the bag
    // lacks and for wrong lengths.
    UnwrapResult UnwrapFileKey(const std::string& stored, SecureBytes* out) const;
    bool Empty() const { return keys_.empty(); }

  private:
    std::map<uint32_t, SecureBytes> keys_;
};

// AES-256-CBC decryption with a zero IV of `size` bytes (a non-zero multiple of 16) under a
// 32-byte key, the PKCS#7 padding removed and the result cut to `plainSize` bytes. False for
// a length that is not a multiple of 16, bad padding, or a `plainSize` larger than what
// decrypts; `out` is left empty then.
bool DecryptContent(const SecureBytes& key, const uint8_t* data, size_t size, uint64_t plainSize,
                    std::string* out);

// AES-256-CBC decryption with a zero IV of one content given in successive pieces, for
// content too large to hold in memory at once.
class CbcDecryptor {
  public:
    CbcDecryptor() = default;
    ~CbcDecryptor();
    CbcDecryptor(const CbcDecryptor&) = delete;
    CbcDecryptor& operator=(const CbcDecryptor&) = delete;

    // Starts with a 32-byte key; false when libgcrypt refuses it.
    bool Start(const SecureBytes& key);
    // Decrypts the next `size` bytes (a multiple of 16) in place.
    bool Decrypt(uint8_t* data, size_t size);

  private:
    struct gcry_cipher_handle* handle_ = nullptr;
};

// True when the last block of decrypted content (`block`, 16 bytes) ends in valid PKCS#7
// padding; its length goes to `pad`.
bool PaddingValid(const uint8_t* block, size_t* pad);

// A plainSize for DecryptInPlace that keeps everything before the padding.
constexpr uint64_t kWholeContent = UINT64_MAX;

// The same in place: `data` (`size` bytes) is decrypted where it lies and `*plainBytes`
// receives the length kept. On failure `data` holds no plaintext.
bool DecryptInPlace(const SecureBytes& key, uint8_t* data, size_t size, uint64_t plainSize,
                    size_t* plainBytes);

#endif
