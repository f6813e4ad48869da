// The band under the title strip: a piece of the skin background, the application icon,
// the two-line heading, and the Home and Help buttons at its right end. Dragging the band
// moves its frame; what Home does is the frame's to say (it binds the button).
#ifndef WINDOW_BASE_SK_TOOLBAR_H
#define WINDOW_BASE_SK_TOOLBAR_H

#include <wx/bitmap.h>

#include "window/base/sk_picture_screen.h"

class SkBottomWordButton;

class SkToolbar : public SkPictureScreen {
  public:
    // Window ids of the buttons.
    enum { kHelpButtonId = 2, kHomeButtonId = 3 };

    SkToolbar();
    ~SkToolbar() override;

    // Takes ownership of the background and builds the toolbar at its size.
    bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                const wxPoint& pos = wxDefaultPosition);
    // Sets the buttons' labels, font and colour in the current language.
    void RefreshLabels();
    // Relabels the buttons and repaints the toolbar after a language change.
    void UpdateLanguage();

    SkBottomWordButton* GetHomeButton() const { return home_button_; }
    SkBottomWordButton* GetHelpButton() const { return help_button_; }

  protected:
    void OnPaint(wxPaintEvent& event);
    // Opens the help page in the default browser.
    void OnHelp(wxCommandEvent& event);
    // Size handler of the last button: keeps the row of buttons inside the toolbar.
    void KeepButtonsInside(wxSizeEvent& event);

    int background_width_;
    int background_height_;
    wxBitmap* application_icon_;
    SkBottomWordButton* home_button_;
    SkBottomWordButton* help_button_;

  private:
    wxDECLARE_DYNAMIC_CLASS(SkToolbar);
};

// The heading's second line: the product words without the leading maker name ("+"
// between words shown as spaces); the whole product name when it does not hold the maker.
wxString ToolbarProductLine(const wxString& maker, const wxString& product);

#endif
