// Skin entries for the widgets.
#include "window/base/skin_value.h"

#include <wx/settings.h>

const SkinEntry& SkinValue(const wxString& key) {
    static const SkinEntry zero;
    const SkinEntry* entry = GetSkinEntry(key);
    return entry != nullptr ? *entry : zero;
}

wxColour SkinColour(const wxString& key) {
    const SkinEntry& entry = SkinValue(key);
    // The low 8 bits of each.
    return wxColour(static_cast<unsigned char>(entry.x & 0xff),
                    static_cast<unsigned char>(entry.y & 0xff),
                    static_cast<unsigned char>(entry.width & 0xff));
}

wxFont SkinFont(const wxString& key) {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int size = SkinValue(key).height;
    if (size > 0) {
        font.SetPointSize(size);
    }
    return font;
}
