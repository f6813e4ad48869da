// The skin description: positions, sizes, colours and font sizes of the main frame's
// windows, read once at start from Themes/face.xml into a table keyed by element path.
#ifndef COMMON_SKIN_H
#define COMMON_SKIN_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <wx/string.h>

// Four integers of one element. Positions use x and y, sizes width and height, colours
// x, y and width as red, green and blue (low 8 bits each), fonts height as point size.
struct SkinEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    // Filled from any attribute that is not "x", "y" or "width".
    int32_t height = 0;
};

// Key ("/face/toolwindow/home-button") to entry, compared case-sensitively. An entry,
// once made, keeps its address: a later element with the same key overwrites its values.
using SkinTable = std::map<std::string, std::unique_ptr<SkinEntry>>;

// Reads a skin description into the program's skin table. -1 when the file cannot be
// opened, 0 otherwise (also after a syntax error, which writes one line to stderr and
// keeps the entries read before it).
int LoadSkin(const wxString& path);
// The same, into the given table.
int LoadSkin(const wxString& path, SkinTable* table);
// The entry of the program's skin table under the key, or null. The entry lives until the
// process ends; callers only read it.
const SkinEntry* GetSkinEntry(const wxString& key);
// The entry of the given table under the key, or null.
const SkinEntry* GetSkinEntry(const SkinTable& table, const wxString& key);

#endif
