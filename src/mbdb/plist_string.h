// The one way a string node of a property list from a backup is read.
#ifndef MBDB_PLIST_STRING_H
#define MBDB_PLIST_STRING_H

#include <string>

#include <plist/plist.h>

// The text of a string node, up to its first NUL byte; false for a node that is not a string.
// (The library's own string accessor aborts on a string holding a NUL byte, which a hostile
// binary property list can carry; use this one for every node read from a backup.)
bool PlistStringValue(plist_t node, std::string* out);

#endif
