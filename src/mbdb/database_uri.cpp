// The immutable read-only open shared by the manifest reader and the kinds.
#include "mbdb/database_uri.h"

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
    const std::string uri = DatabaseUri(path);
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
