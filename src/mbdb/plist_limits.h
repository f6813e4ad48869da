// Bounds of a property list checked on its bytes before the property-list library sees them.
// libplist 2.2 parses both forms recursively (a file of 200,000 nested arrays overflows the
// stack) and copies objects that a binary list shares, so nesting, size and the expanded
// node count must be known to be small first. The checks walk with explicit stacks and
// never recurse themselves.
#ifndef MBDB_PLIST_LIMITS_H
#define MBDB_PLIST_LIMITS_H

#include <cstddef>
#include <cstdint>
#include <string>

// The deepest nesting of arrays and dictionaries accepted in any property list of a backup.
constexpr size_t kPlistMaxDepth = 512;
// The largest Info.plist and Manifest.plist accepted.
constexpr size_t kDescriptionPlistMaxBytes = 16u << 20;
// The largest Safari History.plist accepted.
constexpr size_t kHistoryPlistMaxBytes = 256u << 20;

// True when `data` is a binary property list whose object graph has no cycle, nests at most
// `maxDepth` containers deep and, expanded as a tree, holds at most `maxNodes` nodes.
bool BinaryPlistWithinLimits(const unsigned char* data, size_t size, size_t maxDepth,
                             size_t maxNodes);
// True when the XML text nests arrays and dictionaries at most `maxDepth` deep (comments,
// CDATA sections and declarations are skipped); false as well for a comment, tag or section
// left open at the end.
bool XmlPlistWithinLimits(const char* data, size_t size, size_t maxDepth);
// True when `data` (binary when it starts with "bplist00", else XML) is at most `maxBytes`
// long and within the nesting bound above; a binary list's expanded tree may hold at most
// twice as many nodes as it has bytes (an honest list shares only scalars).
bool PlistWithinLimits(const char* data, size_t size, size_t maxBytes);

#endif
