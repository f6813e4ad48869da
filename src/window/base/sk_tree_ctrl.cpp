// The tree of kinds.
#include "window/base/sk_tree_ctrl.h"

#include <cstring>

#include <wx/dc.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/utils.h>

#include "common/image_util.h"
#include "domain/kind_table.h"
#include "window/base/skin_value.h"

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

// The toolkit's renderer, except for the selected item of a kinds tree: the toolkit's
// selection colour under the tree's white text reads below 4.5:1, the theme's reads well
// with and without the focus.
class TreeSelectionRenderer : public wxDelegateRendererNative {
  public:
    TreeSelectionRenderer() : wxDelegateRendererNative(wxRendererNative::GetDefault()) {}

    void DrawItemSelectionRect(wxWindow* win, wxDC& dc, const wxRect& rect,
                               int flags) override {
        if (dynamic_cast<SkTreeCtrl*>(win) == nullptr || (flags & wxCONTROL_SELECTED) == 0) {
            wxDelegateRendererNative::DrawItemSelectionRect(win, dc, rect, flags);
            return;
        }
        const bool focused = (flags & wxCONTROL_FOCUSED) != 0;
        const wxColour colour =
            SkinColour(focused ? "/face/kindwindow/treectrl/selection-active"
                               : "/face/kindwindow/treectrl/selection-inactive");
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(rect);
    }
};

// Puts the renderer in place once, for every tree of the program.
void UseTreeSelectionRenderer() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        // The toolkit owns the renderer from here on.
        delete wxRendererNative::Set(new TreeSelectionRenderer);
    }
}

}  // namespace

SkTreeCtrl::SkTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style)
    : image_size_(16) {
    // The kinds are one flat level: an expander column or lines to a root would only take
    // width from the labels.
    style &= ~(wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    style |= wxTR_NO_BUTTONS | wxTR_NO_LINES;
    UseTreeSelectionRenderer();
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
