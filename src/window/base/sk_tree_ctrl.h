// The tree of kinds: the toolkit tree with an image list of the eleven kind icons, indexed
// by KindCode, and the selected kind in the theme's selection colours (with the focus in
// the tree and without).
#ifndef WINDOW_BASE_SK_TREE_CTRL_H
#define WINDOW_BASE_SK_TREE_CTRL_H

#include <wx/treectrl.h>

class SkTreeCtrl : public wxTreeCtrl {
  public:
    SkTreeCtrl() : image_size_(16) {}
    // Creates the tree and its image list at 16 pixels. The kinds are one flat level, so the
    // tree draws no expander buttons and no lines, and a label starts right after its icon.
    SkTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

    // Builds the image list with icons of size x size pixels: 0 keeps the last size, -1
    // removes the image list.
    void CreateImageList(int size = 16);

  protected:
    int image_size_;

  private:
    wxDECLARE_DYNAMIC_CLASS(SkTreeCtrl);
};

#endif
