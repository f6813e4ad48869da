// A push button made of whole pictures and no text: the close, minimise and settings
// buttons of the title strips.
#ifndef WINDOW_BASE_SK_BITMAP_BUTTON_H
#define WINDOW_BASE_SK_BITMAP_BUTTON_H

#include <wx/bitmap.h>

#include "window/base/sk_button_base.h"

class SkBitmapButton : public SkButtonBase {
  public:
    SkBitmapButton() = default;
    ~SkBitmapButton() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxBORDER_NONE,
                const wxValidator& validator = wxDefaultValidator);

    // Each takes ownership of a heap bitmap (null allowed) and returns the button.
    SkBitmapButton* SetNormalBitmap(wxBitmap* bitmap);
    SkBitmapButton* SetPressedBitmap(wxBitmap* bitmap);
    SkBitmapButton* SetCurrentBitmap(wxBitmap* bitmap);
    // Copies the picture drawn behind the faces, already cut to the button's rectangle.
    SkBitmapButton* SetBackgroundBitmap(const wxBitmap& bitmap);
    // Drops the background picture, then sets the colour.
    bool SetBackgroundColour(const wxColour& colour) override;

  protected:
    void OnPaint(wxPaintEvent& event) override;

    wxBitmap background_;
    bool has_background_ = false;
    wxBitmap* normal_ = nullptr;
    wxBitmap* pressed_ = nullptr;
    wxBitmap* current_ = nullptr;

  private:
    wxDECLARE_DYNAMIC_CLASS(SkBitmapButton);
};

// Creates a borderless button of the normal picture's size (1 x 1 without one) whose right
// edge ends at `right` and whose top is at `top`. It takes ownership of the three pictures
// (null allowed); when `background` is a valid picture, the button's background is its
// piece at the button's rectangle.
SkBitmapButton* NewPictureButton(wxWindow* parent, wxWindowID id, int right, int top,
                                 wxBitmap* normal, wxBitmap* pressed, wxBitmap* current,
                                 const wxBitmap* background);

#endif
