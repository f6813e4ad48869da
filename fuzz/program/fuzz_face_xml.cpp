// Fuzz target: the skin description reader on arbitrary bytes, written as a face.xml file
// (the theme can be replaced by the user, so its description is outside data too).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <wx/init.h>

#include "common/skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer initializer;
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-face-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
        }
        return std::string(pattern);
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    SkinTable table;
    LoadSkin(wxString::FromUTF8(path), &table);
    for (const auto& entry : table) {
        GetSkinEntry(table, wxString::FromUTF8(entry.first));
    }
    return 0;
}
