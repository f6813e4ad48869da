// What harvest-cli prints: tables aligned in columns for people, JSON for programs.
#ifndef CLI_CLI_OUTPUT_H
#define CLI_CLI_OUTPUT_H

#include <string>
#include <vector>

#include <plist/plist.h>
#include <wx/string.h>

namespace cli {

// The titles and rows as a table with columns aligned by characters; line breaks and tabs
// of a cell become blanks and a long cell is cut with "…". UTF-8, ending in a line break.
std::string TableText(const std::vector<wxString>& titles,
                      const std::vector<std::vector<wxString>>& rows);

// A property-list tree as indented JSON: dictionaries as objects, arrays as arrays, dates as
// UTC times ("2024-05-01T10:00:00Z"), data as base64, texts made valid UTF-8.
std::string PlistJson(plist_t tree);

}  // namespace cli

#endif
