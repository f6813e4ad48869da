// Reading of a keyed archive: a binary property list whose "$objects" array holds every
// archived object once, with objects referring to each other by UID. The backup manifest of
// today stores each file's details this way. Nothing is decoded beyond what a caller asks for,
// and no UID is followed further than one step, so a hostile archive cannot make a loop.
#ifndef MBDB_KEYED_ARCHIVE_H
#define MBDB_KEYED_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <plist/plist.h>

#include "mbdb/plist_limits.h"  // BinaryPlistWithinLimits

class KeyedArchive {
  public:
    KeyedArchive() = default;
    ~KeyedArchive();
    KeyedArchive(const KeyedArchive&) = delete;
    KeyedArchive& operator=(const KeyedArchive&) = delete;

    // Reads the bytes of a keyed archive; false when they are not a binary property list
    // within the limits, or lack "$objects" or "$top". Called once.
    bool Parse(const unsigned char* data, size_t size);

    // The root object ($objects[$top.root]); null when it is missing or not an object.
    plist_t Root() const;
    // For a UID, the "$objects" entry it names; any other node itself. Null for a null node,
    // the null reference ("$null"), a UID past "$objects", or an entry that is itself a UID.
    plist_t Resolve(plist_t node) const;
    // The resolved value of `key` in the dictionary `object`; null when absent.
    plist_t Member(plist_t object, const char* key) const;
    // The "$classname" of the object's class; empty when it has none.
    std::string ClassName(plist_t object) const;

  private:
    plist_t tree_ = nullptr;
    plist_t objects_ = nullptr;
    plist_t root_ = nullptr;
};

// The number of an integer node (a real is cut to its whole part, a boolean is 0 or 1);
// false for any other node.
bool ArchiveNumber(plist_t node, uint64_t* out);
// The bytes of a data node, or of the "NS.data" member of an archived NSData object; false
// when the node is neither.
bool ArchiveBytes(const KeyedArchive& archive, plist_t node, std::string* out);

#endif
