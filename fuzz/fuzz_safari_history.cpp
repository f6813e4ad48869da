// Fuzz target: the Safari reader on arbitrary bytes, stored as the History.plist of a backup
// folder whose manifest names it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kind/safari/history.h"
#include "mbdb/mbdb.h"

namespace {

const char kDomain[] = "HomeDomain";
const char kPath[] = "Library/Safari/History.plist";

void PutString(std::string* out, const std::string& text) {
    out->push_back(static_cast<char>(text.size() >> 8));
    out->push_back(static_cast<char>(text.size() & 0xFF));
    *out += text;
}

// Removes the folder and its two files when the program ends.
struct Folder {
    std::string path;
    ~Folder() {
        if (!path.empty()) {
            std::remove((path + BackupFileName(kDomain, kPath)).c_str());
            std::remove((path + "Manifest.mbdb").c_str());
            rmdir(path.c_str());
        }
    }
};

// A folder holding a manifest of one entry, the history file; ends in "/".
std::string MakeFolder() {
    char pattern[] = "/tmp/fuzz-safari-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return std::string();
    }
    const std::string folder = std::string(pattern) + "/";
    std::string manifest("mbdb\x05\x00", 6);
    PutString(&manifest, kDomain);
    PutString(&manifest, kPath);
    for (int empty = 0; empty < 3; ++empty) {  // link target, data hash, encryption key
        manifest += "\xff\xff";
    }
    manifest += std::string(40, '\0');  // mode to property count
    FILE* out = std::fopen((folder + "Manifest.mbdb").c_str(), "wb");
    if (out == nullptr) {
        return std::string();
    }
    std::fwrite(manifest.data(), 1, manifest.size(), out);
    std::fclose(out);
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder made{MakeFolder()};
    const std::string& folder = made.path;
    if (folder.empty()) {
        return 0;
    }
    FILE* out = std::fopen((folder + BackupFileName(kDomain, kPath)).c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    Mbdb manifest;
    manifest.Parse(folder);
    History kind;
    plist_t tree = kind.Query(&manifest, 0);
    plist_free(tree);
    return 0;
}
