// Tolerant reading of device tables whose columns change between versions of the device
// software: which columns a table has, and statement pieces that stand in NULL for a
// column the table lacks, so that a missing column gives an empty value, never a failed
// statement.
#ifndef KIND_COMMON_TABLE_COLUMNS_H
#define KIND_COMMON_TABLE_COLUMNS_H

#include <initializer_list>
#include <set>
#include <string>

#include "kind/kind.h"

// The columns of one table, by upper-case name.
class TableColumns {
  public:
    // Reads the columns of `table` (a name of our own, never one from a backup); empty when
    // the database has no such table.
    TableColumns(BackupDatabase& db, const char* table);

    bool Empty() const { return names_.empty(); }
    bool Has(const char* column) const;
    // "alias.column" when the table has the column, else "NULL".
    std::string Or(const char* alias, const char* column) const;
    // "coalesce(alias.a, alias.b, ...)" over the columns the table has, in the given order;
    // "NULL" when it has none of them.
    std::string FirstOf(const char* alias, std::initializer_list<const char*> columns) const;

  private:
    std::set<std::string> names_;
};

// The bytes of a text of hexadecimal digits (as SQLite's hex() writes them); empty for null
// or for a text that is not an even run of hexadecimal digits.
std::string HexBytes(const char* hex);

#endif
