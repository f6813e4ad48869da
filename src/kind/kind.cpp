// Shared pieces of the kinds: file lookup, the database row loop, the property-list loader.
#include "kind/kind.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mbdb/backed_up_file.h"
#include "mbdb/plist_limits.h"
#include "util/text_convert.h"

namespace {

thread_local SourceReport* currentReport = nullptr;

// True for a result code that means the file itself is damaged, not that a statement asked
// for a table or column this version of the database lacks.
bool IsDamage(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
        case SQLITE_FORMAT:
        case SQLITE_CANTOPEN:
        case SQLITE_RANGE:
            return true;
        default:
            return false;
    }
}

}  // namespace

ScopedSourceReport::ScopedSourceReport(SourceReport* report) : previous_(currentReport) {
    currentReport = report;
}

ScopedSourceReport::~ScopedSourceReport() {
    currentReport = previous_;
}

PausedSourceReport::PausedSourceReport() : previous_(currentReport) {
    currentReport = nullptr;
}

PausedSourceReport::~PausedSourceReport() {
    currentReport = previous_;
}

void NoteSourceFound() {
    if (currentReport != nullptr) {
        currentReport->found = true;
    }
}

void NoteSourceDamaged() {
    if (currentReport != nullptr) {
        currentReport->found = true;
        currentReport->damaged = true;
    }
}

int32_t TreeItemCount(plist_t tree) {
    if (tree == nullptr) {
        return 0;
    }
    uint32_t count = 0;
    if (plist_get_node_type(tree) == PLIST_ARRAY) {
        count = plist_array_get_size(tree);
    } else if (plist_get_node_type(tree) == PLIST_DICT) {
        count = plist_dict_get_size(tree);
    }
    return ItemCountOf(count);
}

int32_t ItemCountOf(size_t count) {
    return count > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
}

int32_t Kind::CountItems(Manifest* manifest, int32_t flag) {
    PlistPtr tree(Query(manifest, flag));
    return TreeItemCount(tree.get());
}

std::string FindBackedUpFile(const Manifest* manifest, const std::string& domain,
                             const std::string& relativePath) {
    if (manifest == nullptr) {
        return std::string();
    }
    const ManifestRecord* entry = GuardedAccess(manifest)->FindFirst(domain, relativePath);
    return entry == nullptr ? std::string() : manifest->CheckedContentPath(*entry);
}

// The largest database of an encrypted backup that is decrypted into memory.
constexpr size_t kMaxDecryptedDatabaseBytes = size_t{4} << 30;

BackupDatabase::~BackupDatabase() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
    }
}

bool BackupDatabase::Open(const std::string& path) {
    if (db_ != nullptr || path.empty()) {
        return false;
    }
    // The type is checked on an open descriptor first, so that a FIFO never reaches SQLite
    // (whose open would block) and a link is never followed; SQLite then opens the same
    // path refusing a link in its place.
    const int fd = OpenFileNoFollow(path);
    if (fd < 0) {
        return false;
    }
    close(fd);
    // A connection lives within one query on one thread: it needs no lock around each read.
    db_ = OpenImmutableDatabase(path, SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX);
    if (db_ == nullptr) {
        NoteSourceDamaged();
        return false;
    }
    NoteSourceFound();
    return true;
}

bool BackupDatabase::OpenRecord(const Manifest* manifest, const ManifestRecord* entry) {
    if (manifest == nullptr || entry == nullptr || db_ != nullptr) {
        return false;
    }
    if (!manifest->Encrypted()) {
        return Open(manifest->CheckedContentPath(*entry));
    }
    // An encrypted backup's database is decrypted into memory and opened from there: no
    // decrypted byte reaches the disk, and the memory is the database's size once.
    ContentBytes bytes;
    FileCheck check = FileCheck::kMissing;
    if (!manifest->ReadContent(*entry, kMaxDecryptedDatabaseBytes, &bytes, &check)) {
        if (check == FileCheck::kRegular) {
            NoteSourceDamaged();
        }
        return false;
    }
    const size_t size = bytes.Size();
    db_ = OpenDatabaseInMemory(bytes.Release(), size, true, SQLITE_OPEN_NOMUTEX);
    if (db_ == nullptr) {
        NoteSourceDamaged();
        return false;
    }
    NoteSourceFound();
    return true;
}

bool BackupDatabase::OpenBackedUp(const Manifest* manifest, const std::string& domain,
                                  const std::string& relativePath) {
    if (manifest == nullptr) {
        return false;
    }
    return OpenRecord(manifest, GuardedAccess(manifest)->FindFirst(domain, relativePath));
}

bool BackupRow::Number(int index, int64_t* out) const {
    *out = 0;
    if (index < 0 || index >= columns_) {
        return false;
    }
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER:
            *out = sqlite3_column_int64(statement_, index);
            return true;
        case SQLITE_FLOAT: {
            const double real = sqlite3_column_double(statement_, index);
            // ±9.2e18 keeps the cut value inside 64 bits.
            if (!std::isfinite(real) || std::fabs(real) >= 9.2e18) {
                return false;
            }
            *out = static_cast<int64_t>(real);
            return true;
        }
        default:
            return ColumnNumber(Column(index), out);
    }
}

int64_t BackupRow::Integer(int index) const {
    if (index >= 0 && index < columns_ && sqlite3_column_type(statement_, index) == SQLITE_INTEGER) {
        return sqlite3_column_int64(statement_, index);
    }
    return TextToInt64(Column(index));
}

std::string Epoch2001ColumnText(const BackupRow& row, int index) {
    int64_t seconds = 0;
    return row.Number(index, &seconds) ? Epoch2001Text(seconds) : std::string();
}

std::string UnixColumnText(const BackupRow& row, int index) {
    int64_t seconds = 0;
    return row.Number(index, &seconds) ? UnixTimeText(seconds) : std::string();
}

std::string DurationColumnText(const BackupRow& row, int index) {
    int64_t seconds = 0;
    if (!row.Number(index, &seconds) || seconds < 0 || seconds > UINT32_MAX) {
        return std::string();
    }
    return DurationText(static_cast<uint32_t>(seconds));
}

void InsertColumnText(plist_t dict, const char* key, const BackupRow& row, int index) {
    const char* text = row.Column(index);
    plist_dict_set_item(dict, key, plist_new_string(text == nullptr ? "" : text));
}

void InsertEpoch2001Column(plist_t dict, const char* key, const BackupRow& row, int index,
                           LocalTimeTexts& dates) {
    int64_t seconds = 0;
    char text[LocalTimeTexts::kTextSize];
    if (!row.Number(index, &seconds) || !dates.Epoch2001(seconds, text)) {
        text[0] = '\0';
    }
    plist_dict_set_item(dict, key, plist_new_string(text));
}

void InsertUnixColumn(plist_t dict, const char* key, const BackupRow& row, int index,
                      LocalTimeTexts& dates) {
    int64_t seconds = 0;
    char text[LocalTimeTexts::kTextSize];
    if (!row.Number(index, &seconds) || !dates.Unix(seconds, text)) {
        text[0] = '\0';
    }
    plist_dict_set_item(dict, key, plist_new_string(text));
}

void InsertDurationColumn(plist_t dict, const char* key, const BackupRow& row, int index) {
    int64_t seconds = 0;
    char text[LocalTimeTexts::kTextSize] = "";
    if (row.Number(index, &seconds) && seconds >= 0 && seconds <= UINT32_MAX) {
        WriteDurationText(static_cast<uint32_t>(seconds), text);
    }
    plist_dict_set_item(dict, key, plist_new_string(text));
}

bool BackupDatabase::Run(const char* sql, const RowCallback& onRow) {
    if (db_ == nullptr) {
        return false;
    }
    // Statement by statement, as sqlite3_exec runs a text of several; each row's columns are
    // read by the callback as it needs them, never all turned into text first.
    int rc = SQLITE_OK;
    const char* rest = sql;
    while (rc == SQLITE_OK && rest != nullptr && *rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        rc = sqlite3_prepare_v2(db_, rest, -1, &statement, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(statement);
            break;
        }
        rest = tail;
        if (statement == nullptr) {
            continue;  // only white space or a comment was left
        }
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            try {
                onRow(BackupRow(statement));
            } catch (...) {
                // A row that cannot be taken is skipped; the others are still visited.
            }
        }
        sqlite3_finalize(statement);
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    NoteResult(rc);
    return rc == SQLITE_OK;
}

void BackupDatabase::NoteResult(int rc) {
    if (IsDamage(rc)) {
        damaged_ = true;
        NoteSourceDamaged();
    }
}

bool BackupDatabase::HasTable(const char* name) {
    if (db_ == nullptr) {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "select 1 from sqlite_master where type in ('table','view') and "
                           "name = ?1 collate nocase",
                           -1, &statement, nullptr) != SQLITE_OK) {
        NoteResult(sqlite3_errcode(db_));
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    NoteResult(rc);
    const bool found = rc == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

namespace {

const char kBinaryPlistMagic[] = "bplist00";
constexpr size_t kBinaryPlistMagicLength = sizeof kBinaryPlistMagic - 1;

bool HasBinaryPlistMagic(const char* head, size_t length) {
    return length >= kBinaryPlistMagicLength &&
           std::memcmp(head, kBinaryPlistMagic, kBinaryPlistMagicLength) == 0;
}

}  // namespace

bool IsBinaryPlist(const std::string& path) {
    const int fd = OpenFileNoFollow(path);
    if (fd < 0) {
        return false;
    }
    char head[kBinaryPlistMagicLength];
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    return got > 0 && HasBinaryPlistMagic(head, static_cast<size_t>(got));
}

plist_t ParsePlistBytes(const std::string& bytes, size_t maxBytes) {
    // libplist takes a 32-bit length and parses recursively: both bounds are checked on the
    // bytes before it sees them.
    if (bytes.empty() || bytes.size() > UINT32_MAX ||
        !PlistWithinLimits(bytes.data(), bytes.size(), maxBytes)) {
        return nullptr;
    }
    plist_t tree = nullptr;  // the parsers leave a non-null start value in place
    if (HasBinaryPlistMagic(bytes.data(), bytes.size())) {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &tree);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &tree);
    }
    return tree;
}

namespace {

// The tree of the property list open at `fd` (closed here); a regular file that cannot be
// read within bounds or parsed is a damaged source.
plist_t LoadPlistDescriptor(int fd, size_t maxBytes) {
    if (fd < 0) {
        return nullptr;
    }
    std::string bytes;
    const bool read = ReadDescriptor(fd, maxBytes, &bytes);
    close(fd);
    if (read && bytes.empty()) {
        NoteSourceFound();
        return nullptr;
    }
    plist_t tree = read ? ParsePlistBytes(bytes, maxBytes) : nullptr;
    if (tree == nullptr) {
        NoteSourceDamaged();
    } else {
        NoteSourceFound();
    }
    return tree;
}

}  // namespace

plist_t LoadPlistFile(const std::string& path, size_t maxBytes) {
    return LoadPlistDescriptor(OpenFileNoFollow(path), maxBytes);
}

plist_t LoadBackedUpPlist(const Manifest* manifest, const ManifestRecord* entry, size_t maxBytes) {
    if (manifest == nullptr || entry == nullptr) {
        return nullptr;
    }
    if (!manifest->Encrypted()) {
        return LoadPlistDescriptor(manifest->OpenContent(*entry), maxBytes);
    }
    // Decrypted in memory and parsed from there.
    ContentBytes bytes;
    FileCheck check = FileCheck::kMissing;
    if (!manifest->ReadContent(*entry, maxBytes, &bytes, &check)) {
        if (check == FileCheck::kRegular) {
            NoteSourceDamaged();
        }
        return nullptr;
    }
    NoteSourceFound();
    if (bytes.Size() == 0) {
        return nullptr;
    }
    plist_t tree = ParsePlistBytes(
        std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), maxBytes);
    if (tree == nullptr) {
        NoteSourceDamaged();
    }
    return tree;
}

bool PlistDateSeconds(plist_t node, double* seconds2001) {
    *seconds2001 = 0;
    if (node == nullptr || plist_get_node_type(node) != PLIST_DATE) {
        return false;
    }
    // The node keeps the stored 64-bit real, but libplist 2.2 hands it out only as 32-bit
    // seconds. Its binary writer writes the real itself (marker 0x33, then 8 bytes big-endian),
    // so the date is written out on its own and read back from there.
    plist_t holder = plist_new_array();
    plist_array_append_item(holder, plist_copy(node));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(holder, &bytes, &length);
    plist_free(holder);
    bool found = false;
    if (bytes != nullptr) {
        // Header (8 bytes), the array (1 byte and one reference of 1 byte), then the date.
        constexpr uint32_t kDateAt = 10;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes);
        if (length >= kDateAt + 9 && p[kDateAt] == 0x33) {
            uint64_t raw = 0;
            for (uint32_t i = 1; i <= 8; ++i) {
                raw = (raw << 8) | p[kDateAt + i];
            }
            std::memcpy(seconds2001, &raw, sizeof raw);
            found = true;
        }
        std::free(bytes);
    }
    return found;
}

std::string DictString(plist_t dict, const char* key) {
    std::string text;
    if (dict != nullptr && plist_get_node_type(dict) == PLIST_DICT) {
        PlistStringValue(plist_dict_get_item(dict, key), &text);
    }
    return text;
}
