// Opening an SQLite file of a backup so that nothing is ever written or created beside it.
#ifndef MBDB_DATABASE_URI_H
#define MBDB_DATABASE_URI_H

#include <string>

#include <sqlite3.h>

// "file:" URI of a path with every byte outside the unreserved set percent-encoded, so
// that no character of a folder name can add URI parameters.
std::string DatabaseUri(const std::string& path);

// A read-only, immutable connection to the database file at `path`; null when it cannot be
// opened. `extraFlags` are added to the open flags (SQLITE_OPEN_NOMUTEX for a connection that
// only ever one thread uses; SQLITE_OPEN_NOFOLLOW to refuse a file that is a link, the folders
// above it resolved first). The caller closes it with sqlite3_close.
sqlite3* OpenImmutableDatabase(const std::string& path, int extraFlags = 0);

// A read-only connection to the database held in `data` (`size` bytes), nothing of it on
// disk: temporary tables and sorts stay in memory too. With `takeOver` the connection frees
// `data` (from sqlite3_malloc64) when closed, also when the open fails; without it `data` must
// outlive the connection. Null when the bytes cannot be opened.
sqlite3* OpenDatabaseInMemory(unsigned char* data, size_t size, bool takeOver, int extraFlags = 0);

#endif
