// Column lookup of device tables and the hexadecimal form of blobs.
#include "kind/common/table_columns.h"

#include <cctype>
#include <cstring>

namespace {

std::string Upper(const char* text) {
    std::string out = text == nullptr ? "" : text;
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

TableColumns::TableColumns(BackupDatabase& db, const char* table) {
    if (!db.HasTable(table)) {
        return;
    }
    const std::string sql = std::string("pragma table_info(\"") + table + "\")";
    db.Run(sql.c_str(), [this](const BackupRow& row) {
        const char* name = row.Column(1);
        if (name != nullptr) {
            names_.insert(Upper(name));
        }
    });
}

bool TableColumns::Has(const char* column) const {
    return names_.count(Upper(column)) != 0;
}

std::string TableColumns::Or(const char* alias, const char* column) const {
    return Has(column) ? std::string(alias) + "." + column : std::string("NULL");
}

std::string TableColumns::FirstOf(const char* alias,
                                  std::initializer_list<const char*> columns) const {
    std::string present;
    int count = 0;
    for (const char* column : columns) {
        if (Has(column)) {
            present += (count++ == 0 ? "" : ",") + std::string(alias) + "." + column;
        }
    }
    if (count == 0) {
        return "NULL";
    }
    return count == 1 ? present : "coalesce(" + present + ")";
}

std::string HexBytes(const char* hex) {
    if (hex == nullptr) {
        return std::string();
    }
    const size_t length = std::strlen(hex);
    if (length % 2 != 0) {
        return std::string();
    }
    std::string bytes;
    bytes.reserve(length / 2);
    for (size_t i = 0; i < length; i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::string();
        }
        bytes.push_back(static_cast<char>((high << 4) | low));
    }
    return bytes;
}
