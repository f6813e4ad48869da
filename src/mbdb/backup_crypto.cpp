// The cryptography of encrypted backups, through libgcrypt.
#include "mbdb/backup_crypto.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {

// The first secure-memory pool; libgcrypt grows it when more is needed.
constexpr unsigned kSecureMemoryPool = 32768;

constexpr size_t kAesBlock = 16;
constexpr size_t kContentKeyBytes = 32;

// Closes a cipher handle when it goes.
struct CipherHandle {
    gcry_cipher_hd_t handle = nullptr;
    ~CipherHandle() {
        if (handle != nullptr) {
            gcry_cipher_close(handle);
        }
    }
};

}  // namespace

void InitGcrypt() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A library must not finish (or change) the initialisation that its host may already
        // have done: the host's secure-memory choice then stands.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            return;
        }
        gcry_check_version(nullptr);
        // Where pages cannot be locked (a low RLIMIT_MEMLOCK), the pool still works; the
        // warning libgcrypt would print on stderr says nothing the user can act on.
        gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
        gcry_control(GCRYCTL_INIT_SECMEM, kSecureMemoryPool, 0);
        gcry_control(GCRYCTL_AUTO_EXPAND_SECMEM, kSecureMemoryPool, 0);
        gcry_control(GCRYCTL_RESUME_SECMEM_WARN);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

SecureBytes::SecureBytes(size_t size) {
    InitGcrypt();
    if (size == 0) {
        return;
    }
    data_ = static_cast<uint8_t*>(gcry_calloc_secure(1, size));
    if (data_ == nullptr) {
        throw std::bad_alloc();
    }
    size_ = size;
}

SecureBytes::~SecureBytes() {
    Release();
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecureBytes::Release() {
    if (data_ != nullptr) {
        explicit_bzero(data_, size_);
        gcry_free(data_);
    }
    data_ = nullptr;
    size_ = 0;
}

bool Pbkdf2(const uint8_t* password, size_t passwordSize, const std::string& salt, uint32_t rounds,
            bool sha256, size_t keySize, SecureBytes* out) {
    InitGcrypt();
    if (rounds == 0 || keySize == 0) {
        return false;
    }
    SecureBytes key(keySize);
    // libgcrypt wants a non-null pointer even for an empty password.
    static const uint8_t kNothing = 0;
    const gpg_error_t error =
        gcry_kdf_derive(passwordSize == 0 ? &kNothing : password, passwordSize, GCRY_KDF_PBKDF2,
                        sha256 ? GCRY_MD_SHA256 : GCRY_MD_SHA1, salt.data(), salt.size(), rounds,
                        keySize, key.Data());
    if (error != 0) {
        return false;
    }
    *out = std::move(key);
    return true;
}

bool DerivePasswordKey(const char* password, size_t size, const KeyBag& bag, SecureBytes* out) {
    if (bag.hasDoubleProtection) {
        SecureBytes first;
        if (!Pbkdf2(reinterpret_cast<const uint8_t*>(password), size, bag.doubleProtectionSalt,
                    bag.doubleProtectionIterations, true, kContentKeyBytes, &first)) {
            return false;
        }
        return Pbkdf2(first.Data(), first.Size(), bag.salt, bag.iterations, false, kContentKeyBytes,
                      out);
    }
    return Pbkdf2(reinterpret_cast<const uint8_t*>(password), size, bag.salt, bag.iterations, false,
                  kContentKeyBytes, out);
}

UnwrapResult UnwrapKey(const SecureBytes& kek, const uint8_t* wrapped, size_t wrappedSize,
                       SecureBytes* out) {
    InitGcrypt();
    if (wrapped == nullptr || wrappedSize < 24 || wrappedSize % 8 != 0 ||
        (kek.Size() != 16 && kek.Size() != 24 && kek.Size() != 32)) {
        return UnwrapResult::kBadInput;
    }
    const int algorithm = kek.Size() == 32   ? GCRY_CIPHER_AES256
                          : kek.Size() == 24 ? GCRY_CIPHER_AES192
                                             : GCRY_CIPHER_AES128;
    CipherHandle cipher;
    if (gcry_cipher_open(&cipher.handle, algorithm, GCRY_CIPHER_MODE_AESWRAP, GCRY_CIPHER_SECURE) !=
            0 ||
        gcry_cipher_setkey(cipher.handle, kek.Data(), kek.Size()) != 0) {
        return UnwrapResult::kBadInput;
    }
    SecureBytes key(wrappedSize - 8);
    const gpg_error_t error =
        gcry_cipher_decrypt(cipher.handle, key.Data(), key.Size(), wrapped, wrappedSize);
    if (gpg_err_code(error) == GPG_ERR_CHECKSUM) {
        return UnwrapResult::kIntegrity;
    }
    if (error != 0) {
        return UnwrapResult::kBadInput;
    }
    *out = std::move(key);
    return UnwrapResult::kUnwrapped;
}

UnwrapResult ClassKeys::Unlock(const KeyBag& bag, const SecureBytes& passwordKey) {
    keys_.clear();
    for (const KeyBagClass& entry : bag.classes) {
        if ((entry.wrap & 2) == 0) {
            continue;  // not wrapped by the password: no backup needs it
        }
        SecureBytes key;
        const UnwrapResult result =
            UnwrapKey(passwordKey, reinterpret_cast<const uint8_t*>(entry.wrappedKey.data()),
                      entry.wrappedKey.size(), &key);
        if (result != UnwrapResult::kUnwrapped) {
            keys_.clear();
            return result;
        }
        keys_[entry.protectionClass] = std::move(key);
    }
    return keys_.empty() ? UnwrapResult::kBadInput : UnwrapResult::kUnwrapped;
}

const SecureBytes* ClassKeys::Find(uint32_t protectionClass) const {
    const auto found = keys_.find(protectionClass);
    return found == keys_.end() ? nullptr : &found->second;
}

UnwrapResult ClassKeys::UnwrapFileKey(const std::string& stored, SecureBytes* out) const {
    if (stored.size() != 4 + kWrappedKeyBytes) {
        return UnwrapResult::kBadInput;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    const uint32_t protectionClass =
        static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
        (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    const SecureBytes* classKey = Find(protectionClass);
    if (classKey == nullptr) {
        return UnwrapResult::kBadInput;
    }
    return UnwrapKey(*classKey, bytes + 4, kWrappedKeyBytes, out);
}

bool DecryptInPlace(const SecureBytes& key, uint8_t* data, size_t size, uint64_t plainSize,
                    size_t* plainBytes) {
    InitGcrypt();
    *plainBytes = 0;
    if (data == nullptr || size == 0 || size % kAesBlock != 0 || key.Size() != kContentKeyBytes) {
        return false;
    }
    CipherHandle cipher;
    const uint8_t zeroIv[kAesBlock] = {};
    if (gcry_cipher_open(&cipher.handle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0) != 0 ||
        gcry_cipher_setkey(cipher.handle, key.Data(), key.Size()) != 0 ||
        gcry_cipher_setiv(cipher.handle, zeroIv, sizeof zeroIv) != 0) {
        return false;
    }
    if (gcry_cipher_decrypt(cipher.handle, data, size, nullptr, 0) != 0) {
        std::memset(data, 0, size);
        return false;
    }
    const uint8_t pad = data[size - 1];
    bool padded = pad >= 1 && pad <= kAesBlock;
    for (size_t i = 0; padded && i < pad; ++i) {
        padded = data[size - 1 - i] == pad;
    }
    // Garbage (a wrong key, damaged bytes) or a claimed size past the content is never
    // handed out as data.
    if (plainSize == kWholeContent) {
        plainSize = size - pad;
    }
    if (!padded || plainSize > size - pad) {
        std::memset(data, 0, size);
        return false;
    }
    *plainBytes = static_cast<size_t>(plainSize);
    return true;
}

CbcDecryptor::~CbcDecryptor() {
    if (handle_ != nullptr) {
        gcry_cipher_close(handle_);
    }
}

bool CbcDecryptor::Start(const SecureBytes& key) {
    InitGcrypt();
    if (handle_ != nullptr || key.Size() != kContentKeyBytes) {
        return false;
    }
    const uint8_t zeroIv[kAesBlock] = {};
    if (gcry_cipher_open(&handle_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0) != 0) {
        handle_ = nullptr;
        return false;
    }
    return gcry_cipher_setkey(handle_, key.Data(), key.Size()) == 0 &&
           gcry_cipher_setiv(handle_, zeroIv, sizeof zeroIv) == 0;
}

bool CbcDecryptor::Decrypt(uint8_t* data, size_t size) {
    return handle_ != nullptr && size % kAesBlock == 0 &&
           gcry_cipher_decrypt(handle_, data, size, nullptr, 0) == 0;
}

bool PaddingValid(const uint8_t* block, size_t* pad) {
    const uint8_t last = block[kAesBlock - 1];
    if (last < 1 || last > kAesBlock) {
        return false;
    }
    for (size_t i = 0; i < last; ++i) {
        if (block[kAesBlock - 1 - i] != last) {
            return false;
        }
    }
    *pad = last;
    return true;
}

bool DecryptContent(const SecureBytes& key, const uint8_t* data, size_t size, uint64_t plainSize,
                    std::string* out) {
    out->clear();
    if (data == nullptr || size == 0 || size % kAesBlock != 0) {
        return false;
    }
    out->assign(reinterpret_cast<const char*>(data), size);
    size_t kept = 0;
    if (!DecryptInPlace(key, reinterpret_cast<uint8_t*>(&(*out)[0]), size, plainSize, &kept)) {
        out->clear();
        return false;
    }
    out->resize(kept);
    return true;
}
