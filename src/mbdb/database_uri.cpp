// The immutable read-only open shared by the manifest reader and the kinds.
#include "mbdb/database_uri.h"

#include <cstdlib>

std::string DatabaseUri(const std::string& path) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kDigits[c >> 4]);
            uri.push_back(kDigits[c & 0xF]);
        }
    }
    uri += "?immutable=1";
    return uri;
}

sqlite3* OpenImmutableDatabase(const std::string& path, int extraFlags) {
    if (path.empty()) {
        return nullptr;
    }
    std::string opened = path;
    if ((extraFlags & SQLITE_OPEN_NOFOLLOW) != 0) {
        // SQLite then refuses a link in any part of the name, but the backup folder may be
        // reached through one: the folder part is resolved first, and only the file itself
        // must not be a link.
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            char* real = realpath(path.substr(0, slash).c_str(), nullptr);
            if (real == nullptr) {
                return nullptr;
            }
            opened = std::string(real) + path.substr(slash);
            std::free(real);
        }
    }
    const std::string uri = DatabaseUri(opened);
    sqlite3* db = nullptr;
    // immutable=1 makes SQLite take no lock and create no journal, -wal or -shm file, so a
    // read-only folder opens too and the backup stays byte for byte as it was.
    const int rc = sqlite3_open_v2(uri.c_str(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | extraFlags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

sqlite3* OpenDatabaseInMemory(unsigned char* data, size_t size, bool takeOver, int extraFlags) {
    const unsigned flags = SQLITE_DESERIALIZE_READONLY |
                           (takeOver ? static_cast<unsigned>(SQLITE_DESERIALIZE_FREEONCLOSE) : 0u);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | extraFlags, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        if (takeOver) {
            sqlite3_free(data);
        }
        return nullptr;
    }
    // Decrypted bytes never reach a temporary file.
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    const auto length = static_cast<sqlite3_int64>(size);
    if (sqlite3_deserialize(db, "main", data, length, length, flags) != SQLITE_OK) {
        sqlite3_close(db);  // (the buffer was freed by sqlite3_deserialize when taken over)
        return nullptr;
    }
    return db;
}
