// A push button drawn from skin pictures: a stretchable face (left cap, repeated centre,
// right cap) with a text label, on a background that imitates transparency.
#ifndef WINDOW_BASE_SK_WORD_BUTTON_H
#define WINDOW_BASE_SK_WORD_BUTTON_H

#include <wx/bitmap.h>
#include <wx/control.h>

// Mouse states shared by the skinned buttons.
enum SkButtonState {
    kSkButtonNormal = 0,
    kSkButtonCurrent = 1,
    kSkButtonPressed = 2,
    kSkButtonReleased = 3,
    kSkButtonLeft = 4,
    kSkButtonDisabled = 6,
};

// Background modes of a word button.
enum SkBackgroundMode {
    // The piece of the parent's background picture that the button covers.
    kSkBackgroundCrop = 0,
    // A strip repeated across the button.
    kSkBackgroundStrip = 1,
    // The window's background colour.
    kSkBackgroundColour = 2,
};

class SkWordButton : public wxControl {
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
    // Sets the label and its font and rebuilds the faces and the size. Needs SetBitmaps.
    void SetText(const wxString& text, const wxFont& font);
    // Sets the top of the label inside the button.
    void SetOffsetY(int y);
    const wxString& GetText() const { return text_; }
    int GetState() const { return state_; }

    // Same as Enable(false).
    virtual bool Disable();
    bool Enable(bool enable = true) override;
    // Switches to the colour background, then sets the colour.
    bool SetBackgroundColour(const wxColour& colour) override;

  protected:
    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnEnterWindow(wxMouseEvent& event);
    virtual void OnLeaveWindow(wxMouseEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnLeftDClick(wxMouseEvent& event);
    virtual void OnLeftUp(wxMouseEvent& event);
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

    wxSize DoGetBestSize() const override;

    // A look ready for cutting and composing: a mask becomes an alpha channel.
    static wxBitmap PrepareLook(const wxBitmap& look);
    // Sets the state and repaints at once.
    void ChangeState(int state);
    // Sends the button-click command event through the button's own handlers.
    void SendClick();

    wxBitmap normal_bitmap_[4];
    wxBitmap pressed_bitmap_[4];
    wxBitmap current_bitmap_[4];
    wxBitmap disabled_bitmap_;
    int state_;
    wxBitmap background_[2];
    wxRect background_rect_;
    int background_mode_;
    wxString text_;
    int text_x_;
    int text_y_;

  private:
    wxDECLARE_DYNAMIC_CLASS(SkWordButton);
    wxDECLARE_EVENT_TABLE();
};

// Copies `piece` into `canvas` at (x, y), pixels and transparency, leaving the canvas
// unchanged outside it. Both words buttons compose their faces with it, so faces keep
// their alpha on every platform.
void SkCopyIntoImage(wxImage& canvas, const wxImage& piece, int x, int y);

#endif
