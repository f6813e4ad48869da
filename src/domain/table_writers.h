// A table of texts (a page's rows under its column titles) as CSV and as JSON, for
// spreadsheets and scripts.
#ifndef DOMAIN_TABLE_WRITERS_H
#define DOMAIN_TABLE_WRITERS_H

#include <string>
#include <vector>

namespace harvest {

using TextRows = std::vector<std::vector<std::string>>;

// The titles and rows as CSV: UTF-8 without a byte order mark, CRLF after every record, the
// titles as the first record, a field in double quotes (inner quotes doubled) when it holds
// a comma, a quote, a line break or a blank at either end. Every record has as many fields
// as the widest of the titles and rows; missing ones are empty.
std::string CsvText(const std::vector<std::string>& titles, const TextRows& rows);

// The rows as a JSON array of objects, one per row, keyed by the column titles in column
// order, one object per line. A repeated title gets " (2)", " (3)", ... and a column without
// a title "Column N" (counted from 1), so that no key is lost; a missing cell is "". Bytes
// that are not UTF-8 become U+FFFD.
std::string JsonText(const std::vector<std::string>& titles, const TextRows& rows);

}  // namespace harvest

#endif
