// The tree of kinds.
#include "window/base/sk_tree_ctrl.h"

#include <cstring>

#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/utils.h>

#include "common/image_util.h"
#include "domain/kind_table.h"

wxIMPLEMENT_DYNAMIC_CLASS(SkTreeCtrl, wxTreeCtrl);

namespace {

// A fully transparent square, standing in for an icon missing from the theme so that the
// later icons keep their indexes.
wxBitmap BlankIcon(int size) {
    wxImage image(size, size, true);
    image.InitAlpha();
    memset(image.GetAlpha(), 0, static_cast<size_t>(size) * size);
    return wxBitmap(image);
}

}  // namespace

SkTreeCtrl::SkTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style)
    : image_size_(16) {
    // The kinds are one flat level: an expander column or lines to a root would only take
    // width from the labels.
    style &= ~(wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    style |= wxTR_NO_BUTTONS | wxTR_NO_LINES;
    Create(parent, id, pos, size, style, wxDefaultValidator, wxTreeCtrlNameStr);
    SetSpacing(0);
    CreateImageList(16);
}

void SkTreeCtrl::CreateImageList(int size) {
    if (size == -1) {
        AssignImageList(nullptr);
        return;
    }
    if (size == 0) {
        size = image_size_;
    } else {
        image_size_ = size;
    }
    wxImageList* images = new wxImageList(size, size, false);
    {
        wxBusyCursor busy;
        // Indexed by kind code; the icons are named in the kind table.
        for (uint32_t code = 0; code < kKindCount; ++code) {
            const harvest::KindRow* kind = harvest::FindKind(code);
            const wxBitmap picture =
                kind != nullptr ? ImageUtil::GetSkinBitmap(kind->icon) : wxBitmap();
            if (!picture.IsOk()) {
                images->Add(BlankIcon(size));
            } else if (picture.GetWidth() == size && picture.GetHeight() == size) {
                images->Add(picture);
            } else {
                images->Add(
                    wxBitmap(picture.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_NORMAL)));
            }
        }
    }
    AssignImageList(images);
}
