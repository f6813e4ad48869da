// The About dialog: logo, title and version, the rights line and the home-page link on a
// skinned background with rounded corners, its own close button, a painted title, and
// dragging. It is shown modal, without a window manager's decorations.
#ifndef WINDOW_FRAME_ABOUT_DIALOG_H
#define WINDOW_FRAME_ABOUT_DIALOG_H

#include <wx/bitmap.h>
#include <wx/dialog.h>

class SkBitmapButton;
class wxButton;

// A skinned dialog that does all the work; AboutDialog is the one the menu shows.
class AboutDialogBase : public wxDialog {
  public:
    // Window id of the title strip's close button.
    enum { kCloseButtonId = 2 };

    AboutDialogBase();
    ~AboutDialogBase() override;

    // Takes ownership of the background (may be null) and builds the dialog.
    virtual bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                        const wxString& title, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize,
                        long style = wxBORDER_NONE | wxFRAME_SHAPED);

    wxButton* GetOkButton() const { return ok_button_; }
    SkBitmapButton* GetCloseButton() const { return close_button_; }

  protected:
    virtual void OnPaint(wxPaintEvent& event);
    virtual void DrawTitle(wxDC& dc);
    virtual void DrawBackground(wxDC& dc);
    virtual void CreateButtons();
    virtual void CreateContent();
    virtual void CreateTitleButtons();
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnMotion(wxMouseEvent& event);
    virtual void OnLeftUp(wxMouseEvent& event);

    void OnEndButton(wxCommandEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    wxBitmap* logo_;
    wxBitmap* background_;
    wxPoint drag_offset_;
    wxButton* ok_button_;
    SkBitmapButton* close_button_;

  private:
    wxDECLARE_DYNAMIC_CLASS(AboutDialogBase);
};

class AboutDialog : public AboutDialogBase {
  private:
    wxDECLARE_DYNAMIC_CLASS(AboutDialog);
};

#endif
