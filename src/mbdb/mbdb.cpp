// Reading of Manifest.mbdb: a 6-byte header, then entries up to the end of the file.
#include "mbdb/mbdb.h"

#include <gcrypt.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "mbdb/backed_up_file.h"
#include "mbdb/backup_crypto.h"
#include "util/big_endian_bit_converter.h"
#include "util/text_convert.h"

namespace {

constexpr unsigned char kHeader[6] = {'m', 'b', 'd', 'b', 5, 0};
constexpr size_t kFixedBlockSize = 40;
// Five strings of two length bytes each and the fixed block.
constexpr size_t kSmallestRecord = 5 * 2 + kFixedBlockSize;
// A manifest of a million files takes some hundred megabytes; more is not read.
constexpr size_t kMaxManifestBytes = size_t{1} << 30;

// Walks the manifest bytes; every read checks the length first.
class Cursor {
  public:
    Cursor(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return pos_ >= size_; }

    bool ReadString(std::string* out) {
        out->clear();
        if (size_ - pos_ < 2) {
            pos_ = size_;
            return false;
        }
        const unsigned high = data_[pos_];
        const unsigned low = data_[pos_ + 1];
        pos_ += 2;
        if (high == 0xFF && low == 0xFF) {
            return true;
        }
        const size_t length = (high << 8) | low;
        if (size_ - pos_ < length) {
            pos_ = size_;
            return false;
        }
        out->assign(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        return true;
    }

    // A string that stays text when every byte is printable ASCII, else becomes upper hex.
    bool ReadStringOrHex(std::string* out) {
        if (!ReadString(out)) {
            return false;
        }
        HexUnlessPrintable(out);
        return true;
    }

    static void HexUnlessPrintable(std::string* out) {
        bool printable = true;
        for (unsigned char c : *out) {
            if (c < 0x20 || c > 0x7F) {
                printable = false;
                break;
            }
        }
        if (!printable) {
            std::string hex;
            hex.reserve(out->size() * 2);
            for (unsigned char c : *out) {
                hex.push_back(UpperHexDigit(c >> 4));
                hex.push_back(UpperHexDigit(c));
            }
            out->swap(hex);
        }
    }

    const unsigned char* Take(size_t count) {
        if (size_ - pos_ < count) {
            pos_ = size_;
            return nullptr;
        }
        const unsigned char* start = data_ + pos_;
        pos_ += count;
        return start;
    }

  private:
    const unsigned char* data_;
    size_t size_;
    size_t pos_ = 0;
};

void ToUtc(uint64_t seconds, struct tm* out) {
    time_t t = static_cast<time_t>(seconds);
    if (gmtime_r(&t, out) == nullptr) {
        std::memset(out, 0, sizeof *out);
    }
}

}  // namespace

std::string BackupFileName(const std::string& domain, const std::string& path) {
    InitGcrypt();
    std::string text;
    text.reserve(domain.size() + 1 + path.size());
    text.append(domain).append("-").append(path);
    const unsigned length = gcry_md_get_algo_dlen(GCRY_MD_SHA1);
    unsigned char digest[64];
    gcry_md_hash_buffer(GCRY_MD_SHA1, digest, text.data(), text.size());
    static const char kDigits[] = "0123456789abcdef";
    std::string name;
    name.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        name.push_back(kDigits[digest[i] >> 4]);
        name.push_back(kDigits[digest[i] & 0xF]);
    }
    return name;
}

Mbdb::MBFileRecord::MBFileRecord() {
    std::memset(&mtime, 0, sizeof mtime);
    std::memset(&atime, 0, sizeof atime);
    std::memset(&ctime, 0, sizeof ctime);
}

Mbdb::MBFileRecord::~MBFileRecord() {
    delete[] properties;
}

Mbdb::Mbdb() = default;

Mbdb::~Mbdb() {
    for (MBFileRecord*& record : records) {
        SafeDelete(record);
    }
}

bool Mbdb::Parse(const std::string& folder) {
    folderPath += folder;
    FileCheck check = FileCheck::kMissing;
    const int fd = OpenFileNoFollow(folder + "Manifest.mbdb", &check);
    if (fd < 0) {
        unreadable = check == FileCheck::kNotRegular ? "the manifest is not a regular file"
                                                      : "the manifest is missing";
        return false;
    }
    std::string bytes;
    const bool read = ReadDescriptor(fd, kMaxManifestBytes, &bytes);
    close(fd);
    if (!read) {
        unreadable = "the manifest is too large or cannot be read";
        return false;
    }
    return ParseBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool Mbdb::ParseBytes(const unsigned char* data, size_t size) {
    if (size == 0) {
        unreadable = "the manifest is empty";
        return false;
    }
    if (size < sizeof kHeader || std::memcmp(data, kHeader, 4) != 0) {
        unreadable = "the manifest is not a manifest file";
        return false;
    }
    if (std::memcmp(data, kHeader, sizeof kHeader) != 0) {
        unreadable = "the manifest is of an unknown version";
        return false;
    }
    if (size == sizeof kHeader) {
        unreadable = "the manifest holds only its header";
        return true;
    }
    // No record is shorter than five empty strings and the fixed block: a count beyond what
    // the bytes can hold is refused before anything is kept for it.
    const size_t mostRecords = (size - sizeof kHeader) / kSmallestRecord;
    Cursor cursor(data + sizeof kHeader, size - sizeof kHeader);
    while (!cursor.AtEnd()) {
        if (records.size() >= mostRecords) {
            damaged = true;
            break;
        }
        std::unique_ptr<MBFileRecord> record(new MBFileRecord());
        if (!cursor.ReadString(&record->domain) || !cursor.ReadString(&record->path) ||
            !cursor.ReadString(&record->linkTarget) || !cursor.ReadStringOrHex(&record->dataHash) ||
            !cursor.ReadString(&record->encryptionKeyBytes)) {
            damaged = true;
            break;
        }
        // Every file of a backup belongs to a domain: a record without one is no record,
        // and the bytes from here on are not a manifest (64 MB of zeros are not 1.3 million
        // files).
        if (record->domain.empty()) {
            damaged = true;
            break;
        }
        record->encryptionKey = record->encryptionKeyBytes;
        Cursor::HexUnlessPrintable(&record->encryptionKey);
        const unsigned char* fixed = cursor.Take(kFixedBlockSize);
        if (fixed == nullptr) {
            damaged = true;
            break;
        }
        record->mode = static_cast<uint16_t>(ReadBigEndian(fixed, 0, 2));
        record->inodeHigh = static_cast<uint32_t>(ReadBigEndian(fixed, 2, 4));
        record->inodeLow = static_cast<uint32_t>(ReadBigEndian(fixed, 6, 4));
        record->uid = static_cast<uint32_t>(ReadBigEndian(fixed, 10, 4));
        record->gid = static_cast<uint32_t>(ReadBigEndian(fixed, 14, 4));
        ToUtc(ReadBigEndian(fixed, 18, 4), &record->mtime);
        ToUtc(ReadBigEndian(fixed, 22, 4), &record->atime);
        ToUtc(ReadBigEndian(fixed, 26, 4), &record->ctime);
        record->length = ReadBigEndian(fixed, 30, 8);
        record->size = static_cast<uint32_t>(record->length & 0xFFFFFFFFu);
        record->flags = fixed[38];
        record->propertyCount = fixed[39];
        if (record->propertyCount != 0) {
            record->properties = new MBFileRecord::Property[record->propertyCount];
            bool complete = true;
            for (unsigned i = 0; i < record->propertyCount && complete; ++i) {
                complete = cursor.ReadString(&record->properties[i].name) &&
                           cursor.ReadStringOrHex(&record->properties[i].value);
            }
            if (!complete) {
                damaged = true;
                break;
            }
        }
        record->hashName = BackupFileName(record->domain, record->path);
        MBFileRecord* kept = record.release();
        records.push_back(kept);
        AddEntry(kept);
    }
    return true;
}

std::string Mbdb::BackedUpFilePath(const ManifestRecord& record) const {
    return folderPath + record.hashName;
}

bool Mbdb::Details(const ManifestRecord& record, ManifestDetails* out) const {
    if (!Holds(record)) {
        return false;
    }
    // Every entry this reader adds is one of its own records.
    const auto& file = static_cast<const MBFileRecord&>(record);
    ManifestDetails details;
    details.size = file.length;
    details.mode = file.mode;
    struct tm copy = file.mtime;
    details.lastModified = static_cast<int64_t>(timegm(&copy));
    copy = file.ctime;
    details.birth = static_cast<int64_t>(timegm(&copy));
    details.userID = file.uid;
    details.groupID = file.gid;
    details.inodeNumber = (static_cast<uint64_t>(file.inodeHigh) << 32) | file.inodeLow;
    details.protectionClass = file.flags;
    details.relativePath = file.path;
    details.target = file.linkTarget;
    details.encryptionKey = file.encryptionKeyBytes;
    *out = std::move(details);
    return true;
}
