// The manifest of a backup in the layout of today (Manifest.db, an SQLite database): every
// backed-up file with its domain, its path and its stored name, the content kept in 256
// sub-folders named by the first two hex digits of the stored name.
#ifndef MBDB_MANIFEST_DB_H
#define MBDB_MANIFEST_DB_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sqlite3.h>

#include "mbdb/manifest.h"

class ManifestDb : public Manifest {
  public:
    // What the flags column says an entry is.
    enum EntryFlags : int64_t { kFile = 1, kFolder = 2, kLink = 4 };

    // One row of the Files table.
    struct Record : ManifestRecord {
        int64_t rowid = 0;
        int64_t flags = 0;
    };

    ManifestDb() = default;
    ~ManifestDb() override;
    ManifestDb(const ManifestDb&) = delete;
    ManifestDb& operator=(const ManifestDb&) = delete;

    // Reads folder + "Manifest.db" in the order of its rows; true when it is an SQLite
    // database with a readable Files table, even if its rows stop early. Called once.
    bool Parse(const std::string& folder) override;
    // folder + the first two digits of the stored name + "/" + the stored name; empty for
    // an entry whose stored name is not 40 lower-case hex digits.
    std::string BackedUpFilePath(const ManifestRecord& entry) const override;
    // The details that the row's archived file record holds; read from the database on each
    // call (through one connection kept for these reads), never during Parse.
    bool Details(const ManifestRecord& entry, ManifestDetails* out) const override;

    // Every row, in the order of the table.
    const std::vector<Record>& Records() const { return records; }

  protected:
    // Decrypts Manifest.db in memory with the key that `manifestKey` wraps and reads its rows.
    int AfterUnlock(const std::string& manifestKey) override;

  private:
    // Reads the rows of an open manifest database; false when it has no readable Files table.
    bool ReadRows(sqlite3* db);
    // A connection to the manifest: the file, or its decrypted bytes in memory.
    sqlite3* OpenManifestDatabase(int extraFlags) const;

    // A copy of `text` in memory the manifest keeps.
    std::string_view Keep(std::string_view text);
    // The one kept copy of a domain (a backup has some hundred, shared by all its rows).
    std::string_view KeepDomain(std::string_view domain);

    std::vector<Record> records;
    // The texts of the records, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t blockLeft = 0;
    char* blockNext = nullptr;
    std::unordered_set<std::string_view> domains;
    // The decrypted Manifest.db of an encrypted backup (its connections read it in place).
    ContentBytes plainManifest;
    // A connection of Details with its statement.
    struct DetailsReader {
        sqlite3* db = nullptr;
        sqlite3_stmt* read = nullptr;
    };
    // A reader of its own for the calling thread, taken from those kept or opened (null
    // when the manifest cannot be opened, as before Unlock of an encrypted backup).
    DetailsReader TakeReader() const;
    // Keeps the reader for the next call.
    void GiveBack(DetailsReader reader) const;
    // The readers not in use, closed with the manifest (before the decrypted bytes that an
    // encrypted backup's connections read in place).
    mutable std::mutex detailsLock;
    mutable std::vector<DetailsReader> idleReaders;
};

// True when `name` is 40 lower-case hexadecimal digits, the only form of a stored name.
bool IsStoredName(std::string_view name);

// The details held by the archived file record of a Files row (the `file` column); false
// when the bytes are not a keyed archive whose root is a dictionary.
bool DecodeFileRecord(const unsigned char* data, size_t size, ManifestDetails* out);

#endif
