// What the screens painted on a piece of the skin background share: they own that picture,
// are borderless controls that paint every pixel themselves, and draw the picture first.
#ifndef WINDOW_BASE_SK_PICTURE_SCREEN_H
#define WINDOW_BASE_SK_PICTURE_SCREEN_H

#include <memory>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dc.h>

class SkPictureScreen : public wxControl {
  public:
    SkPictureScreen();
    ~SkPictureScreen() override;

  protected:
    // Takes ownership of `background` (null: none) and creates the borderless control with
    // the given size, or the picture's size when `size` is wxDefaultSize (1 x 1 without a
    // valid picture). False when the window cannot be made.
    bool CreateScreen(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                      const wxSize& size = wxDefaultSize,
                      const wxValidator& validator = wxDefaultValidator);
    // Draws the picture at (0, 0) when it is valid.
    void DrawPicture(wxDC& dc) const;
    // The background picture; an invalid bitmap when there is none.
    const wxBitmap& GetPicture() const { return *background_; }

    std::unique_ptr<wxBitmap> background_;
};

#endif
