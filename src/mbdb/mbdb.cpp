// Reading of Manifest.mbdb: a 6-byte header, then entries up to the end of the file.
#include "mbdb/mbdb.h"

#include <gcrypt.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "mbdb/backed_up_file.h"
#include "mbdb/backup_crypto.h"
#include "util/big_endian_bit_converter.h"
#include "util/text_convert.h"

namespace {

constexpr unsigned char kHeader[6] = {'m', 'b', 'd', 'b', 5, 0};
constexpr size_t kFixedBlockSize = 40;
// Five strings of two length bytes each and the fixed block.
constexpr size_t kSmallestRecord = 5 * 2 + kFixedBlockSize;
// What one record of a real backup takes at least, about: the arrays are made for that many.
constexpr size_t kLikelyRecordBytes = 100;
// A manifest of a million files takes some hundred megabytes; more is not read.
constexpr size_t kMaxManifestBytes = size_t{1} << 30;

// Walks the manifest bytes; every read checks the length first.
class Cursor {
  public:
    Cursor(const unsigned char* data, const unsigned char* end) : pos_(data), end_(end) {}

    bool AtEnd() const { return pos_ >= end_; }
    const unsigned char* Position() const { return pos_; }

    // A string of two length bytes and its bytes; 0xFFFF stands for an empty one.
    bool ReadString(std::string_view* out) {
        *out = std::string_view();
        if (end_ - pos_ < 2) {
            pos_ = end_;
            return false;
        }
        const unsigned high = pos_[0];
        const unsigned low = pos_[1];
        pos_ += 2;
        if (high == 0xFF && low == 0xFF) {
            return true;
        }
        const size_t length = (high << 8) | low;
        if (static_cast<size_t>(end_ - pos_) < length) {
            pos_ = end_;
            return false;
        }
        *out = std::string_view(reinterpret_cast<const char*>(pos_), length);
        pos_ += length;
        return true;
    }

    const unsigned char* Take(size_t count) {
        if (static_cast<size_t>(end_ - pos_) < count) {
            pos_ = end_;
            return nullptr;
        }
        const unsigned char* start = pos_;
        pos_ += count;
        return start;
    }

  private:
    const unsigned char* pos_;
    const unsigned char* end_;
};

// A string that stays text when every byte is printable ASCII, else becomes upper hex.
std::string TextOrHex(std::string_view bytes) {
    for (unsigned char c : bytes) {
        if (c < 0x20 || c > 0x7F) {
            std::string hex;
            hex.reserve(bytes.size() * 2);
            for (unsigned char d : bytes) {
                hex.push_back(UpperHexDigit(d >> 4));
                hex.push_back(UpperHexDigit(d));
            }
            return hex;
        }
    }
    return std::string(bytes);
}

// The three strings that follow a record's path, and where its fixed block starts.
struct RecordRest {
    std::string_view linkTarget;
    std::string_view dataHash;
    std::string_view encryptionKey;
    const unsigned char* fixed = nullptr;
    const unsigned char* properties = nullptr;
};

RecordRest ReadRest(const unsigned char* rest, const unsigned char* end) {
    RecordRest parts;
    Cursor cursor(rest, end);
    if (cursor.ReadString(&parts.linkTarget) && cursor.ReadString(&parts.dataHash) &&
        cursor.ReadString(&parts.encryptionKey)) {
        parts.fixed = cursor.Take(kFixedBlockSize);
        parts.properties = cursor.Position();
    }
    return parts;
}

// Where one record lies in the bytes.
struct RecordSpan {
    std::string_view domain;
    std::string_view path;
    const unsigned char* rest = nullptr;
    const unsigned char* restEnd = nullptr;
};

// Reads the record at the cursor; false at damage.
bool ReadRecord(Cursor* cursor, RecordSpan* span) {
    std::string_view skipped;
    if (!cursor->ReadString(&span->domain) || !cursor->ReadString(&span->path)) {
        return false;
    }
    span->rest = cursor->Position();
    if (!cursor->ReadString(&skipped) || !cursor->ReadString(&skipped) ||
        !cursor->ReadString(&skipped)) {
        return false;
    }
    // Every file of a backup belongs to a domain: a record without one is no record, and the
    // bytes from here on are not a manifest (64 MB of zeros are not 1.3 million files).
    if (span->domain.empty()) {
        return false;
    }
    const unsigned char* fixed = cursor->Take(kFixedBlockSize);
    if (fixed == nullptr) {
        return false;
    }
    for (unsigned i = 0; i < fixed[39]; ++i) {
        if (!cursor->ReadString(&skipped) || !cursor->ReadString(&skipped)) {
            return false;
        }
    }
    span->restEnd = cursor->Position();
    return true;
}

constexpr unsigned char kNoFixedBlock[kFixedBlockSize] = {};

// Reads the file of `fd` into new memory, as long as it was when the read began; false when
// it holds more than `maxBytes` or a read fails.
bool ReadWhole(int fd, size_t maxBytes, std::unique_ptr<unsigned char[]>* out, size_t* size) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        return false;
    }
    const auto expected = static_cast<size_t>(st.st_size);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[expected + 1]);
    if (bytes == nullptr) {
        return false;
    }
    size_t done = 0;
    // Bytes written beyond that length since are not read; a record they cut shows as damage.
    while (done < expected) {
        const ssize_t got = read(fd, bytes.get() + done, expected - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    *out = std::move(bytes);
    *size = done;
    return true;
}

}  // namespace

void WriteBackupFileName(std::string_view domain, std::string_view path, char* out) {
    InitGcrypt();
    static const char kDash[] = "-";
    gcry_buffer_t parts[3] = {};
    parts[0].size = parts[0].len = domain.size();
    parts[0].data = const_cast<char*>(domain.data());
    parts[1].size = parts[1].len = 1;
    parts[1].data = const_cast<char*>(kDash);
    parts[2].size = parts[2].len = path.size();
    parts[2].data = const_cast<char*>(path.data());
    unsigned char digest[20];
    gcry_md_hash_buffers(GCRY_MD_SHA1, 0, digest, parts, 3);
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned i = 0; i < sizeof digest; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
}

std::string BackupFileName(std::string_view domain, std::string_view path) {
    std::string name(40, '0');
    WriteBackupFileName(domain, path, name.data());
    return name;
}

const unsigned char* Mbdb::MBFileRecord::Fixed() const {
    const unsigned char* fixed = ReadRest(rest, restEnd).fixed;
    return fixed != nullptr ? fixed : kNoFixedBlock;
}

std::string_view Mbdb::MBFileRecord::LinkTarget() const {
    return ReadRest(rest, restEnd).linkTarget;
}

std::string Mbdb::MBFileRecord::DataHash() const {
    return TextOrHex(ReadRest(rest, restEnd).dataHash);
}

std::string Mbdb::MBFileRecord::EncryptionKey() const {
    return TextOrHex(ReadRest(rest, restEnd).encryptionKey);
}

std::string_view Mbdb::MBFileRecord::EncryptionKeyBytes() const {
    return ReadRest(rest, restEnd).encryptionKey;
}

uint16_t Mbdb::MBFileRecord::Mode() const {
    return static_cast<uint16_t>(ReadBigEndian(Fixed(), 0, 2));
}

uint64_t Mbdb::MBFileRecord::Inode() const {
    return ReadBigEndian(Fixed(), 2, 8);
}

uint32_t Mbdb::MBFileRecord::UserID() const {
    return static_cast<uint32_t>(ReadBigEndian(Fixed(), 10, 4));
}

uint32_t Mbdb::MBFileRecord::GroupID() const {
    return static_cast<uint32_t>(ReadBigEndian(Fixed(), 14, 4));
}

uint32_t Mbdb::MBFileRecord::ModifiedTime() const {
    return static_cast<uint32_t>(ReadBigEndian(Fixed(), 18, 4));
}

uint32_t Mbdb::MBFileRecord::AccessedTime() const {
    return static_cast<uint32_t>(ReadBigEndian(Fixed(), 22, 4));
}

uint32_t Mbdb::MBFileRecord::ChangedTime() const {
    return static_cast<uint32_t>(ReadBigEndian(Fixed(), 26, 4));
}

uint64_t Mbdb::MBFileRecord::Length() const {
    return ReadBigEndian(Fixed(), 30, 8);
}

uint8_t Mbdb::MBFileRecord::Flags() const {
    return Fixed()[38];
}

std::vector<Mbdb::MBFileRecord::Property> Mbdb::MBFileRecord::Properties() const {
    std::vector<Property> properties;
    const RecordRest parts = ReadRest(rest, restEnd);
    if (parts.fixed == nullptr) {
        return properties;
    }
    Cursor cursor(parts.properties, restEnd);
    for (unsigned i = 0; i < parts.fixed[39]; ++i) {
        std::string_view name;
        std::string_view value;
        if (!cursor.ReadString(&name) || !cursor.ReadString(&value)) {
            break;
        }
        properties.push_back({std::string(name), TextOrHex(value)});
    }
    return properties;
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
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
    const bool read = ReadWhole(fd, kMaxManifestBytes, &bytes, &size);
    close(fd);
    if (!read) {
        unreadable = "the manifest is too large or cannot be read";
        return false;
    }
    return ParseOwned(std::move(bytes), size);
}

bool Mbdb::ParseBytes(const unsigned char* data, size_t size) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + 1]);
    if (size != 0) {
        std::memcpy(bytes.get(), data, size);
    }
    return ParseOwned(std::move(bytes), size);
}

bool Mbdb::ParseOwned(std::unique_ptr<unsigned char[]> owned, size_t size) {
    bytes_ = std::move(owned);
    const unsigned char* data = bytes_.get();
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
    const unsigned char* end = data + size;
    // Room for the records a manifest of this size holds (a record of a real backup takes a
    // hundred bytes and more), so that the arrays are rarely made again as they fill; a
    // manifest of smaller records grows them. Not the most the bytes could hold: a hostile
    // gigabyte would ask for gigabytes.
    const size_t likely = std::min(mostRecords, (size - sizeof kHeader) / kLikelyRecordBytes + 64);
    records.reserve(likely);
    storedNames_.reserve(40 * likely);
    Cursor cursor(data + sizeof kHeader, end);
    RecordSpan span;
    MBFileRecord record;
    while (!cursor.AtEnd()) {
        if (records.size() >= mostRecords || !ReadRecord(&cursor, &span)) {
            damaged = true;
            break;
        }
        record.domain = span.domain;
        record.path = span.path;
        record.rest = span.rest;
        record.restEnd = span.restEnd;
        char name[40];
        WriteBackupFileName(record.domain, record.path, name);
        storedNames_.insert(storedNames_.end(), name, name + sizeof name);
        records.push_back(record);
    }
    // The stored names no longer move: the records take their views now.
    ReserveEntries(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].hashName = std::string_view(storedNames_.data() + 40 * i, 40);
        AddEntry(&records[i]);
    }
    SetEntryBlock(records.data(), records.data() + records.size());
    return true;
}

std::string Mbdb::BackedUpFilePath(const ManifestRecord& record) const {
    std::string path;
    path.reserve(folderPath.size() + record.hashName.size());
    path.append(folderPath).append(record.hashName);
    return path;
}

bool Mbdb::Details(const ManifestRecord& record, ManifestDetails* out) const {
    if (!Holds(record)) {
        return false;
    }
    // Every entry this reader adds is one of its own records.
    const auto& file = static_cast<const MBFileRecord&>(record);
    ManifestDetails details;
    details.size = file.Length();
    details.mode = file.Mode();
    details.lastModified = file.ModifiedTime();
    details.birth = file.ChangedTime();
    details.userID = file.UserID();
    details.groupID = file.GroupID();
    details.inodeNumber = file.Inode();
    details.protectionClass = file.Flags();
    details.relativePath = std::string(file.path);
    details.target = std::string(file.LinkTarget());
    details.encryptionKey = std::string(file.EncryptionKeyBytes());
    *out = std::move(details);
    return true;
}
