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
#include "mbdb/plist_string.h"  // PlistStringValue
#include "util/tav_base.h"
#include "util/text_convert.h"  // LocalTimeTexts

// What the reads of a kind found of its sources: whether any source was there to read, and
// whether one of them turned out damaged (the rows read before the fault are kept).
struct SourceReport {
    bool found = false;
    bool damaged = false;
};

// Collects into `report` what the database and property-list reads of this thread find
// while the object lives (the query of one kind).
class ScopedSourceReport {
  public:
    explicit ScopedSourceReport(SourceReport* report);
    ~ScopedSourceReport();
    ScopedSourceReport(const ScopedSourceReport&) = delete;
    ScopedSourceReport& operator=(const ScopedSourceReport&) = delete;

  private:
    SourceReport* previous_;
};

// Keeps the reads of another kind (contact names looked up for calls and messages) out of
// the report of the kind being queried, while the object lives.
class PausedSourceReport {
  public:
    PausedSourceReport();
    ~PausedSourceReport();
    PausedSourceReport(const PausedSourceReport&) = delete;
    PausedSourceReport& operator=(const PausedSourceReport&) = delete;

  private:
    SourceReport* previous_;
};

// Marks, in the report being collected (if any), a source found or damaged.
void NoteSourceFound();
void NoteSourceDamaged();

// The abstract extractor of one kind of data.
class Kind : public TavBase {
  public:
    // The kind's result tree for the backup of `manifest`, owned by the caller; or null.
    virtual plist_t Query(Manifest* manifest, int32_t flag) = 0;
    // The number of items Query would give (the entries of its tree). By default the tree is
    // built and counted; a kind that keeps its records counts them instead.
    virtual int32_t CountItems(Manifest* manifest, int32_t flag);
    // True once a query or a count of the kind has run.
    bool Queried() const { return queried_; }

    // What every query of this kind so far found of its sources.
    const SourceReport& Sources() const { return sources_; }
    // Adds what one query found.
    void AddSources(const SourceReport& report) {
        sources_.found = sources_.found || report.found;
        sources_.damaged = sources_.damaged || report.damaged;
        queried_ = true;
    }

  private:
    SourceReport sources_;
    bool queried_ = false;
};

// The number of items of a result tree: the entries of its array or dictionary.
int32_t TreeItemCount(plist_t tree);
// A count clamped to what an int32_t holds.
int32_t ItemCountOf(size_t count);

// Full path of the first backed-up file (in manifest order) of exactly that domain and
// relative path; empty when the backup has none or holds no regular file for it (a link,
// FIFO, device or folder in its place counts as missing). Sources are never looked up by
// path alone: an app's domain may hold a file of the same path.
std::string FindBackedUpFile(const Manifest* manifest, const std::string& domain,
                             const std::string& relativePath);

// One row of a statement. Columns are read as they are stored: a number as a number, and
// text only when it is asked for.
class BackupRow {
  public:
    explicit BackupRow(sqlite3_stmt* statement)
        : statement_(statement), columns_(sqlite3_column_count(statement)) {}
    // The text of column `index`; null for SQL NULL and for a column the row does not have.
    const char* Column(int index) const {
        if (index < 0 || index >= columns_ || sqlite3_column_type(statement_, index) == SQLITE_NULL) {
            return nullptr;
        }
        return reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    }
    // The column as a whole number, read as ColumnNumber reads its text (a real is cut
    // toward zero); false for NULL, a missing column and anything that is no number.
    bool Number(int index, int64_t* out) const;
    // The leading whole number of the column as TextToInt64 reads its text; 0 for NULL.
    int64_t Integer(int index) const;
    // True when the column holds an integer (not a real, text, blob or NULL): its text is
    // then the decimal form of Integer().
    bool HoldsInteger(int index) const {
        return index >= 0 && index < columns_ &&
               sqlite3_column_type(statement_, index) == SQLITE_INTEGER;
    }

  private:
    sqlite3_stmt* statement_;
    int columns_;
};

// Date and duration texts of a column, as the functions of the same name give for its text.
std::string Epoch2001ColumnText(const BackupRow& row, int index);
std::string UnixColumnText(const BackupRow& row, int index);
std::string DurationColumnText(const BackupRow& row, int index);

// Entries of a result dictionary straight from a row's columns, each with the text the
// function above of the same kind gives (the empty text where it gives none). Dates take
// their local texts from `dates`, one for the rows of a query.
void InsertColumnText(plist_t dict, const char* key, const BackupRow& row, int index);
void InsertEpoch2001Column(plist_t dict, const char* key, const BackupRow& row, int index,
                           LocalTimeTexts& dates);
void InsertUnixColumn(plist_t dict, const char* key, const BackupRow& row, int index,
                      LocalTimeTexts& dates);
void InsertDurationColumn(plist_t dict, const char* key, const BackupRow& row, int index);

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

    // Opens the file; false when it is missing, not a regular file (a link is not followed)
    // or cannot be opened.
    bool Open(const std::string& path);
    // Opens the content of one manifest entry; false when the backup holds no regular file
    // for it inside its folder.
    bool OpenRecord(const Manifest* manifest, const ManifestRecord* entry);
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
    // True when a statement so far stopped at damage in the file (not at a table or column
    // the database lacks).
    bool Damaged() const { return damaged_; }

  private:
    void NoteResult(int rc);

    sqlite3* db_ = nullptr;
    bool damaged_ = false;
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
// The tree of property-list bytes (binary or XML); null when they are empty, larger than
// `maxBytes`, nest deeper than the library's parser can take (see mbdb/plist_limits.h) or
// cannot be parsed.
plist_t ParsePlistBytes(const std::string& bytes, size_t maxBytes);
// The tree of a binary or XML property-list file; null when it is empty, missing, not a
// regular file (its last component is not followed), outside the bounds above or cannot be
// parsed. A regular file that is refused or cannot be parsed counts as a damaged source.
plist_t LoadPlistFile(const std::string& path, size_t maxBytes);
// The same for the content of one manifest entry.
plist_t LoadBackedUpPlist(const Manifest* manifest, const ManifestRecord* entry, size_t maxBytes);
// The seconds since 2001-01-01 00:00:00 UTC of a date node, as the property list stores
// them (a 64-bit real); false for a node that is not a date. libplist 2.2's own accessor
// (plist_get_date_val) gives 32-bit seconds, which wrap outside 1901-2038, so callers that
// show a date take it from here.
bool PlistDateSeconds(plist_t node, double* seconds2001);

// The string value of a dictionary entry; empty when missing or not a string.
std::string DictString(plist_t dict, const char* key);

#endif
