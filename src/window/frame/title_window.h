// The strip along the top of the main frame, in place of a system title bar: its piece of
// the skin background, the settings, minimise and close buttons, the program's menu, and
// dragging of the main frame.
#ifndef WINDOW_FRAME_TITLE_WINDOW_H
#define WINDOW_FRAME_TITLE_WINDOW_H

#include <wx/bitmap.h>

#include "window/base/sk_picture_screen.h"

class SkBitmapButton;
class wxMenu;

class TitleWindow : public SkPictureScreen {
  public:
    // Window ids of the buttons and menu commands.
    enum {
        kCloseButtonId = 1,
        kMinimiseButtonId = 2,
        kSettingsButtonId = 5,
        kHelpCommand = 235,
        kSupportCommand = 238,
        kCheckForUpdateCommand = 239,
        kAboutCommand = wxID_ABOUT,
        // Handled by the main frame, which opens the folder on the backup list.
        kOpenFolderCommand = 240,
    };

    TitleWindow();
    ~TitleWindow() override;

    // Takes ownership of the background piece and builds the strip with its buttons at
    // the right end of the parent.
    bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                const wxPoint& pos = wxDefaultPosition);
    // The buttons' accessible names (they show pictures, no words) in the current language.
    void RefreshLabels();
    // The language whose menu item carries the mark.
    void SetCurrentLanguage(int number);
    int GetCurrentLanguage() const { return current_language_; }
    // The settings menu as it is shown: Open a backup folder…, Help, Language, Support,
    // Check for Update, About.
    // Owned by the caller.
    wxMenu* BuildMenu() const;

    SkBitmapButton* GetCloseButton() const { return close_button_; }
    SkBitmapButton* GetMinimiseButton() const { return minimise_button_; }
    SkBitmapButton* GetSettingsButton() const { return settings_button_; }

  protected:
    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnLeftUp(wxMouseEvent& event);
    virtual void OnMotion(wxMouseEvent& event);
    virtual void OnLeftDClick(wxMouseEvent& event);
    // A picture of the theme, owned by the caller; null when it cannot be read.
    virtual wxBitmap* LoadPicture(const wxString& entry);

    void OnCloseButton(wxCommandEvent& event);
    void OnMinimiseButton(wxCommandEvent& event);
    void OnSettingsButton(wxCommandEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnLanguageCommand(wxCommandEvent& event);
    void OnOpenFolderCommand(wxCommandEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    // Creates one button `gap` pixels left of `right` (its right edge), dressed with
    // the three pictures and its piece of the background.
    SkBitmapButton* CreateButton(wxWindowID id, int right, int gap, const wxString& normal,
                                 const wxString& current, const wxString& pressed);
    // The window that the strip moves, minimises, closes and tells of a language change.
    wxWindow* TopWindow();

    wxPoint drag_offset_;
    SkBitmapButton* settings_button_;
    SkBitmapButton* minimise_button_;
    SkBitmapButton* close_button_;
    int current_language_;

  private:
    wxDECLARE_DYNAMIC_CLASS(TitleWindow);
};

#endif
