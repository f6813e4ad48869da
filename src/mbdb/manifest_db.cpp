// Reading of Manifest.db: the Files table in rowid order, and each row's archived details.
#include "mbdb/manifest_db.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>
#include <utility>

#include "mbdb/database_uri.h"
#include "mbdb/keyed_archive.h"
#include "mbdb/plist_string.h"

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using DatabasePtr = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A file record of a few hundred bytes is normal; a larger one is not read.
constexpr int kMaxFileRecordBytes = 16 << 20;
// The largest encrypted Manifest.db decrypted into memory.
constexpr uint64_t kMaxEncryptedManifestBytes = uint64_t{4} << 30;

// The text of a column, a view valid until the next step: NULL reads as empty; false for a
// number or a blob, which names no domain or path.
bool ColumnText(sqlite3_stmt* statement, int column, std::string_view* out) {
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_NULL) {
        *out = std::string_view();
        return true;
    }
    if (type != SQLITE_TEXT) {
        return false;
    }
    const unsigned char* text = sqlite3_column_text(statement, column);
    const int length = sqlite3_column_bytes(statement, column);
    *out = std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    return true;
}

// The size of a block of kept texts.
constexpr size_t kBlockBytes = size_t{1} << 20;

// Unix seconds from an archived integer, which holds a two's-complement 64-bit value.
int64_t Seconds(plist_t node) {
    uint64_t value = 0;
    ArchiveNumber(node, &value);
    return static_cast<int64_t>(value);
}

uint32_t Small(plist_t node) {
    uint64_t value = 0;
    ArchiveNumber(node, &value);
    return static_cast<uint32_t>(value);
}

// Room for the rows the table is likely to hold, judged by its largest rowid; rowids are
// handed out in order, so this is the count unless rows were deleted.
template <typename Records>
void ReserveRows(sqlite3* db, Records* records) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT max(rowid) FROM Files", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return;
    }
    StatementPtr statement(raw);
    if (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const int64_t largest = sqlite3_column_int64(statement.get(), 0);
        // A hostile rowid must not make the reader ask for memory it will never fill.
        constexpr int64_t kMostReserved = 1 << 22;
        if (largest > 0) {
            records->reserve(static_cast<size_t>(std::min(largest, kMostReserved)));
        }
    }
}

}  // namespace

bool IsStoredName(std::string_view name) {
    if (name.size() != 40) {
        return false;
    }
    // Without a branch per character: this runs once for every row of the manifest.
    unsigned bad = 0;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool digit = static_cast<unsigned>(byte - '0') <= 9u;
        const bool letter = static_cast<unsigned>(byte - 'a') <= 5u;
        bad |= static_cast<unsigned>(!(digit || letter));
    }
    return bad == 0;
}

bool ManifestDb::Parse(const std::string& folder) {
    folderPath += folder;
    FileCheck check = FileCheck::kMissing;
    const int fd = OpenFileNoFollow(folder + "Manifest.db", &check);
    if (fd < 0) {
        unreadable = check == FileCheck::kNotRegular ? "the manifest is not a regular file"
                                                     : "the manifest is missing";
        return false;
    }
    struct stat st;
    const bool empty = fstat(fd, &st) == 0 && st.st_size == 0;
    close(fd);
    if (empty) {
        unreadable = "the manifest is empty";
        return false;
    }
    if (encrypted) {
        // Its rows are read once the backup is unlocked.
        return true;
    }
    // The connection never leaves this call, so it needs no lock around each column read.
    // The file was checked to be a regular one; SQLite refuses a link put there since.
    DatabasePtr db(OpenManifestDatabase(SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW));
    if (!db) {
        unreadable = "the manifest cannot be opened";
        return false;
    }
    return ReadRows(db.get());
}

sqlite3* ManifestDb::OpenManifestDatabase(int extraFlags) const {
    if (encrypted) {
        if (plainManifest.Data() == nullptr) {
            return nullptr;
        }
        return OpenDatabaseInMemory(const_cast<unsigned char*>(plainManifest.Data()),
                                    plainManifest.Size(), false,
                                    extraFlags & ~SQLITE_OPEN_NOFOLLOW);
    }
    return OpenImmutableDatabase(folderPath + "Manifest.db", extraFlags);
}

int ManifestDb::AfterUnlock(const std::string& manifestKey) {
    SecureBytes key;
    if (Keys() == nullptr || Keys()->UnwrapFileKey(manifestKey, &key) != UnwrapResult::kUnwrapped) {
        return kUnlockKeysUnreadable;
    }
    const int fd = OpenFileNoFollow(folderPath + "Manifest.db");
    if (fd < 0) {
        return kUnlockKeysUnreadable;
    }
    struct stat st;
    bool read = fstat(fd, &st) == 0 && st.st_size > 0 &&
                static_cast<uint64_t>(st.st_size) <= kMaxEncryptedManifestBytes &&
                plainManifest.Allocate(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (read && done < plainManifest.Size()) {
        const ssize_t n = ::read(fd, plainManifest.Data() + done, plainManifest.Size() - done);
        if (n <= 0) {
            read = n < 0 && errno == EINTR;
            continue;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    size_t kept = 0;
    if (!read ||
        !DecryptInPlace(key, plainManifest.Data(), plainManifest.Size(), kWholeContent, &kept)) {
        sqlite3_free(plainManifest.Release());
        unreadable = "the manifest cannot be decrypted";
        return kUnlockKeysUnreadable;
    }
    plainManifest.SetSize(kept);
    DatabasePtr db(OpenManifestDatabase(SQLITE_OPEN_NOMUTEX));
    if (!db || !ReadRows(db.get())) {
        if (unreadable.empty()) {
            unreadable = "the manifest cannot be opened";
        }
        return kUnlockKeysUnreadable;
    }
    return kUnlockReadable;
}

std::string_view ManifestDb::Keep(std::string_view text) {
    if (text.empty()) {
        return std::string_view();
    }
    if (text.size() > blockLeft) {
        const size_t size = std::max(kBlockBytes, text.size());
        blocks.emplace_back(new char[size]);
        blockNext = blocks.back().get();
        blockLeft = size;
    }
    char* copy = blockNext;
    std::memcpy(copy, text.data(), text.size());
    blockNext += text.size();
    blockLeft -= text.size();
    return std::string_view(copy, text.size());
}

std::string_view ManifestDb::KeepDomain(std::string_view domain) {
    const auto found = domains.find(domain);
    if (found != domains.end()) {
        return *found;
    }
    const std::string_view kept = Keep(domain);
    domains.insert(kept);
    return kept;
}

bool ManifestDb::ReadRows(sqlite3* rawDb) {
    sqlite3* db = rawDb;
    ReserveRows(db, &records);
    sqlite3_stmt* raw = nullptr;
    // The blob of each row stays unread here: it is decoded only when details are asked for.
    if (sqlite3_prepare_v2(db,
                           "SELECT rowid, fileID, domain, relativePath, flags FROM Files "
                           "ORDER BY rowid",
                           -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        unreadable = "the manifest is not a manifest database";
        return false;
    }
    StatementPtr statement(raw);
    Record record;
    std::string_view fileID;
    std::string_view domain;
    std::string_view path;
    // A step that fails (a damaged page) ends the list with the rows read before it.
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (!ColumnText(statement.get(), 2, &domain) || !ColumnText(statement.get(), 3, &path)) {
            continue;
        }
        record.domain = KeepDomain(domain);
        record.path = Keep(path);
        record.rowid = sqlite3_column_int64(statement.get(), 0);
        record.flags = sqlite3_column_type(statement.get(), 4) == SQLITE_INTEGER
                           ? sqlite3_column_int64(statement.get(), 4)
                           : 0;
        // Only a well-formed stored name may ever become part of a path.
        if (ColumnText(statement.get(), 1, &fileID) && IsStoredName(fileID)) {
            record.hashName = Keep(fileID);
        } else {
            record.hashName = std::string_view();
        }
        records.push_back(record);
    }
    damaged = rc != SQLITE_DONE;
    // Entries point into `records`, which no longer grows.
    ReserveEntries(records.size());
    for (const Record& kept : records) {
        AddEntry(&kept);
    }
    SetEntryBlock(records.data(), records.data() + records.size());
    return true;
}

std::string ManifestDb::BackedUpFilePath(const ManifestRecord& entry) const {
    if (!IsStoredName(entry.hashName)) {
        return std::string();
    }
    std::string path;
    path.reserve(folderPath.size() + 3 + entry.hashName.size());
    path.append(folderPath).append(entry.hashName.substr(0, 2)).append("/").append(entry.hashName);
    return path;
}

namespace {

void CloseReader(sqlite3* db, sqlite3_stmt* read) {
    sqlite3_finalize(read);
    sqlite3_close(db);
}

// Enough for the threads of a check of many entries; a reader beyond is closed after use.
constexpr size_t kMaxIdleReaders = 16;

}  // namespace

ManifestDb::~ManifestDb() {
    for (const DetailsReader& reader : idleReaders) {
        CloseReader(reader.db, reader.read);
    }
}

ManifestDb::DetailsReader ManifestDb::TakeReader() const {
    {
        std::lock_guard<std::mutex> hold(detailsLock);
        if (!idleReaders.empty()) {
            const DetailsReader reader = idleReaders.back();
            idleReaders.pop_back();
            return reader;
        }
    }
    DatabasePtr db(OpenManifestDatabase(SQLITE_OPEN_NOMUTEX));
    if (!db) {
        return DetailsReader();
    }
    // A read takes a few pages; the readers kept stay small beside the manifest.
    sqlite3_exec(db.get(), "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT file FROM Files WHERE rowid = ?1", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return DetailsReader();
    }
    DetailsReader reader;
    reader.db = db.release();
    reader.read = raw;
    return reader;
}

void ManifestDb::GiveBack(DetailsReader reader) const {
    sqlite3_reset(reader.read);
    {
        std::lock_guard<std::mutex> hold(detailsLock);
        if (idleReaders.size() < kMaxIdleReaders) {
            idleReaders.push_back(reader);
            return;
        }
    }
    CloseReader(reader.db, reader.read);
}

bool ManifestDb::Details(const ManifestRecord& entry, ManifestDetails* out) const {
    if (!Holds(entry)) {
        return false;
    }
    // Every entry this reader adds is one of its own rows.
    const auto& row = static_cast<const Record&>(entry);
    const DetailsReader reader = TakeReader();
    if (reader.read == nullptr) {
        return false;
    }
    struct Return {
        const ManifestDb* manifest;
        DetailsReader reader;
        ~Return() { manifest->GiveBack(reader); }
    } giveBack{this, reader};
    sqlite3_bind_int64(reader.read, 1, row.rowid);
    if (sqlite3_step(reader.read) != SQLITE_ROW ||
        sqlite3_column_type(reader.read, 0) != SQLITE_BLOB) {
        return false;
    }
    const int length = sqlite3_column_bytes(reader.read, 0);
    if (length <= 0 || length > kMaxFileRecordBytes) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(reader.read, 0));
    return DecodeFileRecord(bytes, static_cast<size_t>(length), out);
}

bool DecodeFileRecord(const unsigned char* data, size_t size, ManifestDetails* out) {
    KeyedArchive archive;
    if (!archive.Parse(data, size)) {
        return false;
    }
    plist_t file = archive.Root();
    if (file == nullptr || plist_get_node_type(file) != PLIST_DICT) {
        return false;
    }
    ManifestDetails details;
    ArchiveNumber(archive.Member(file, "Size"), &details.size);
    details.mode = Small(archive.Member(file, "Mode"));
    details.lastModified = Seconds(archive.Member(file, "LastModified"));
    details.lastStatusChange = Seconds(archive.Member(file, "LastStatusChange"));
    details.birth = Seconds(archive.Member(file, "Birth"));
    details.userID = Small(archive.Member(file, "UserID"));
    details.groupID = Small(archive.Member(file, "GroupID"));
    ArchiveNumber(archive.Member(file, "InodeNumber"), &details.inodeNumber);
    details.protectionClass = Small(archive.Member(file, "ProtectionClass"));
    details.flags = Small(archive.Member(file, "Flags"));
    PlistStringValue(archive.Member(file, "RelativePath"), &details.relativePath);
    PlistStringValue(archive.Member(file, "Target"), &details.target);
    ArchiveBytes(archive, archive.Member(file, "EncryptionKey"), &details.encryptionKey);
    ArchiveBytes(archive, archive.Member(file, "ExtendedAttributes"), &details.extendedAttributes);
    *out = std::move(details);
    return true;
}
