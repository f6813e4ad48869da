// The kind framework: the abstract extractor and the pieces every kind shares to find a
// backed-up file through the manifest, read an SQLite database or a property list from it,
// and never change the backup while doing so.
#ifndef KIND_KIND_H
#define KIND_KIND_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <plist/plist.h>
#include <sqlite3.h>

#include "mbdb/database_uri.h"  // DatabaseUri, shared with the manifest reader
#include "mbdb/manifest.h"
#include "util/tav_base.h"

// The abstract extractor of one kind of data.
class Kind : public TavBase {
  public:
    // The kind's result tree for the backup of `manifest`, owned by the caller; or null.
    virtual plist_t Query(Manifest* manifest, int32_t flag) = 0;
};

// Full path of the first backed-up file (in manifest order) whose path equals
// `relativePath`; empty when the backup has none.
std::string FindBackedUpFile(const Manifest* manifest, const std::string& relativePath);
// Full path of the first backed-up file (in manifest order) of exactly that domain and
// relative path; empty when the backup has none.
std::string FindBackedUpFile(const Manifest* manifest, const std::string& domain,
                             const std::string& relativePath);

// One row of a statement, as the texts of its columns.
class BackupRow {
  public:
    BackupRow(int columns, char** values) : columns_(columns), values_(values) {}
    // The text of column `index`; null for SQL NULL and for a column the row does not have.
    const char* Column(int index) const {
        return index >= 0 && index < columns_ ? values_[index] : nullptr;
    }

  private:
    int columns_;
    char** values_;
};

// A read-only, immutable connection to a database inside a backup. Nothing is ever
// created beside the file (no journal, no -wal, no -shm), even in a read-only folder.
class BackupDatabase {
  public:
    // Visits one row; a row that throws is skipped.
    using RowCallback = std::function<void(const BackupRow& row)>;

    BackupDatabase() = default;
    ~BackupDatabase();
    BackupDatabase(const BackupDatabase&) = delete;
    BackupDatabase& operator=(const BackupDatabase&) = delete;

    // Opens the file; false when it is missing or cannot be opened.
    bool Open(const std::string& path);
    // Opens the first backed-up file (in manifest order) whose path equals `relativePath`;
    // false when the backup has none or it cannot be opened.
    bool OpenBackedUp(const Manifest* manifest, const std::string& relativePath);
    // Opens the first backed-up file (in manifest order) of exactly that domain and relative
    // path; false when the backup has none or it cannot be opened.
    bool OpenBackedUp(const Manifest* manifest, const std::string& domain,
                      const std::string& relativePath);
    bool IsOpen() const { return db_ != nullptr; }
    // Runs the statement, visiting every row; false when it failed (rows delivered before the
    // failure have been visited).
    bool Run(const char* sql, const RowCallback& onRow);
    // True when the database has a table or view of that name.
    bool HasTable(const char* name);

  private:
    sqlite3* db_ = nullptr;
};

// Owner of a libplist tree.
struct PlistDeleter {
    void operator()(plist_t node) const {
        if (node != nullptr) {
            plist_free(node);
        }
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// True when the file starts with "bplist00".
bool IsBinaryPlist(const std::string& path);
// The tree of a binary or XML property-list file; null when it is empty, missing or cannot
// be parsed.
plist_t LoadPlistFile(const std::string& path);

// The text of a string node, up to its first NUL byte; false for a node that is not a string.
// (The library's own string accessor aborts on a string holding a NUL byte, which a hostile
// binary property list can carry; use this one for every node read from a backup.)
bool PlistStringValue(plist_t node, std::string* out);
// The string value of a dictionary entry; empty when missing or not a string.
std::string DictString(plist_t dict, const char* key);

#endif
