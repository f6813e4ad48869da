// A push button drawn from skin pictures: a stretchable face (left cap, repeated centre,
// right cap) with a text label, on a background that imitates transparency.
#ifndef WINDOW_BASE_SK_WORD_BUTTON_H
#define WINDOW_BASE_SK_WORD_BUTTON_H

#include <wx/bitmap.h>

#include "window/base/sk_button_base.h"

// Background modes of a word button.
enum SkBackgroundMode {
    // The piece of the parent's background picture that the button covers.
    kSkBackgroundCrop = 0,
    // A strip repeated across the button.
    kSkBackgroundStrip = 1,
    // The window's background colour.
    kSkBackgroundColour = 2,
};

class SkWordButton : public SkButtonBase {
  public:
    SkWordButton();

    // Creates the button with the default size and no border; it paints every pixel itself.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition);

    // Cuts the three looks into left cap, centre piece and right cap. The normal look must
    // be valid; an invalid current or pressed look keeps its pieces as they were.
    virtual void SetBitmaps(const wxBitmap& normal, int leftWidth, int centerWidth,
                            const wxBitmap& current, const wxBitmap& pressed);
    // Sets the background source and how it is drawn (SkBackgroundMode). For the crop mode
    // the bitmap is the parent's background as the parent draws it at its (0, 0).
    void SetBackground(const wxBitmap& bitmap, int mode);
    // Sets the label and its font, which is also the button's accessible name, and rebuilds
    // the faces and the size. Needs SetBitmaps.
    void SetText(const wxString& text, const wxFont& font);
    // Sets the top of the label inside the button.
    void SetOffsetY(int y);
    const wxString& GetText() const { return text_; }

    // Switches to the colour background, then sets the colour.
    bool SetBackgroundColour(const wxColour& colour) override;

  protected:
    void OnPaint(wxPaintEvent& event) override;
    // Draws the bitmap at (0, 0) with its mask, or the fallback when it is not valid.
    virtual void DrawStateBitmap(wxDC& dc, const wxBitmap& bitmap, const wxBitmap& fallback);
    virtual void DrawBackground(wxDC& dc);
    // Draws the label onto the bitmap.
    virtual void DrawTextOnBitmap(wxBitmap& bitmap);
    // The composed face of one look.
    virtual wxBitmap ComposeBitmap(const wxBitmap& left, const wxBitmap& center,
                                   const wxBitmap& right);
    virtual void CalcTextX();
    virtual void CalcTextY();

    // A look ready for cutting and composing: a mask becomes an alpha channel.
    static wxBitmap PrepareLook(const wxBitmap& look);

    wxBitmap normal_bitmap_[4];
    wxBitmap pressed_bitmap_[4];
    wxBitmap current_bitmap_[4];
    wxBitmap disabled_bitmap_;
    wxBitmap background_[2];
    wxRect background_rect_;
    int background_mode_;
    wxString text_;
    int text_x_;
    int text_y_;

  private:
    wxDECLARE_DYNAMIC_CLASS(SkWordButton);
};

// Copies `piece` into `canvas` at (x, y), pixels and transparency, leaving the canvas
// unchanged outside it. Both words buttons compose their faces with it, so faces keep
// their alpha on every platform.
void SkCopyIntoImage(wxImage& canvas, const wxImage& piece, int x, int y);

#endif
