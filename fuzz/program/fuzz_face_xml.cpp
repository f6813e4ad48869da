// Fuzz target: the skin description reader on arbitrary bytes, written as a face.xml file
// (the theme can be replaced by the user, so its description is outside data too).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <wx/init.h>

#include "../fuzz_files.h"
#include "common/skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer initializer;
    static const std::string path = fuzz_files::NewTempFile("fuzz-face");
    fuzz_files::Write(path, data, size);
    SkinTable table;
    LoadSkin(wxString::FromUTF8(path), &table);
    for (const auto& entry : table) {
        GetSkinEntry(table, wxString::FromUTF8(entry.first));
    }
    return 0;
}
