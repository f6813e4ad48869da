// Shared pieces of the kinds: file lookup, the database row loop, the property-list loader.
#include "kind/kind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tav_tool.h"

std::string FindBackedUpFile(const Manifest* manifest, const std::string& relativePath) {
    if (manifest == nullptr) {
        return std::string();
    }
    const ManifestRecord* entry = GuardedAccess(manifest)->FindFirstByPath(relativePath);
    return entry == nullptr ? std::string() : manifest->BackedUpFilePath(*entry);
}

std::string FindBackedUpFile(const Manifest* manifest, const std::string& domain,
                             const std::string& relativePath) {
    if (manifest == nullptr) {
        return std::string();
    }
    const ManifestRecord* entry = GuardedAccess(manifest)->FindFirst(domain, relativePath);
    return entry == nullptr ? std::string() : manifest->BackedUpFilePath(*entry);
}

BackupDatabase::~BackupDatabase() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
    }
}

bool BackupDatabase::Open(const std::string& path) {
    if (db_ != nullptr || path.empty() || !TAVIsFileExists(path.c_str())) {
        return false;
    }
    db_ = OpenImmutableDatabase(path);
    return db_ != nullptr;
}

bool BackupDatabase::OpenBackedUp(const Manifest* manifest, const std::string& relativePath) {
    return Open(FindBackedUpFile(manifest, relativePath));
}

bool BackupDatabase::OpenBackedUp(const Manifest* manifest, const std::string& domain,
                                  const std::string& relativePath) {
    return Open(FindBackedUpFile(manifest, domain, relativePath));
}

namespace {

int VisitRow(void* context, int columns, char** values, char**) {
    const auto* onRow = static_cast<const BackupDatabase::RowCallback*>(context);
    try {
        (*onRow)(BackupRow(columns, values));
    } catch (...) {
        // A row that cannot be taken is skipped; the others are still visited.
    }
    return 0;
}

}  // namespace

bool BackupDatabase::Run(const char* sql, const RowCallback& onRow) {
    if (db_ == nullptr) {
        return false;
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, &VisitRow, const_cast<RowCallback*>(&onRow), &error);
    if (error != nullptr) {
        sqlite3_free(error);
    }
    return rc == SQLITE_OK;
}

bool BackupDatabase::HasTable(const char* name) {
    if (db_ == nullptr) {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "select 1 from sqlite_master where type in ('table','view') and "
                           "name = ?1 collate nocase",
                           -1, &statement, nullptr) != SQLITE_OK) {
        return false;
    }
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

namespace {

const char kBinaryPlistMagic[] = "bplist00";
constexpr size_t kBinaryPlistMagicLength = sizeof kBinaryPlistMagic - 1;

bool HasBinaryPlistMagic(const char* head, size_t length) {
    return length >= kBinaryPlistMagicLength &&
           std::memcmp(head, kBinaryPlistMagic, kBinaryPlistMagicLength) == 0;
}

}  // namespace

bool IsBinaryPlist(const std::string& path) {
    FILE* stream = TAVfopen(path.c_str(), "rb");
    if (stream == nullptr) {
        return false;
    }
    char head[kBinaryPlistMagicLength];
    const size_t got = std::fread(head, 1, sizeof head, stream);
    std::fclose(stream);
    return HasBinaryPlistMagic(head, got);
}

plist_t LoadPlistFile(const std::string& path) {
    const uint64_t size = TAVGetFileSize(path.c_str());
    if (size == 0 || size > UINT32_MAX) {
        return nullptr;
    }
    std::vector<char> bytes(static_cast<size_t>(size) + 1, 0);
    FILE* stream = TAVfopen(path.c_str(), "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    const size_t got = std::fread(bytes.data(), 1, static_cast<size_t>(size), stream);
    std::fclose(stream);
    if (got == 0) {
        return nullptr;
    }
    plist_t tree = nullptr;  // the parsers leave a non-null start value in place
    // The bytes already read tell the format; the file is not opened again.
    if (HasBinaryPlistMagic(bytes.data(), got)) {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(got), &tree);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(got), &tree);
    }
    return tree;
}

bool PlistStringValue(plist_t node, std::string* out) {
    out->clear();
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return false;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text != nullptr) {
        out->assign(text, static_cast<size_t>(length));
        const size_t nul = out->find('\0');
        if (nul != std::string::npos) {
            out->resize(nul);
        }
    }
    return true;
}

std::string DictString(plist_t dict, const char* key) {
    std::string text;
    if (dict != nullptr && plist_get_node_type(dict) == PLIST_DICT) {
        PlistStringValue(plist_dict_get_item(dict, key), &text);
    }
    return text;
}
