// The title strip and the program's menu.
#include "window/frame/title_window.h"

#include <memory>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "common/language.h"
#include "common/events.h"
#include "common/image_util.h"
#include "domain/domain_option.h"
#include "window/base/accessible_name.h"
#include "window/base/program_options.h"
#include "window/base/sk_bitmap_button.h"
#include "window/base/sk_window_move.h"
#include "window/frame/about_dialog.h"
#include "window/frame/main_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(TitleWindow, SkPictureScreen);

namespace {
// Opens a page of the options; an empty address (no options file) opens nothing.
void OpenPage(const wxString& address) {
    if (!address.empty()) {
        wxLaunchDefaultBrowser(address);
    }
}

}  // namespace

TitleWindow::TitleWindow()
    : settings_button_(nullptr),
      minimise_button_(nullptr),
      close_button_(nullptr),
      current_language_(kDefaultLanguage) {
    Bind(wxEVT_PAINT, &TitleWindow::OnPaint, this);
    Bind(wxEVT_BUTTON, &TitleWindow::OnCloseButton, this, kCloseButtonId);
    Bind(wxEVT_BUTTON, &TitleWindow::OnMinimiseButton, this, kMinimiseButtonId);
    Bind(wxEVT_BUTTON, &TitleWindow::OnSettingsButton, this, kSettingsButtonId);
    Bind(wxEVT_MENU, &TitleWindow::OnSettingsButton, this, kSettingsButtonId);
    // The frame opens folders; the command goes up to it.
    Bind(wxEVT_MENU, &TitleWindow::OnOpenFolderCommand, this, kOpenFolderCommand);
    for (const int command :
         {static_cast<int>(kHelpCommand), static_cast<int>(kSupportCommand),
          static_cast<int>(kCheckForUpdateCommand), static_cast<int>(kAboutCommand)}) {
        Bind(wxEVT_MENU, &TitleWindow::OnMenuCommand, this, command);
    }
    // The language items carry the numbers of the language table as their ids.
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        Bind(wxEVT_MENU, &TitleWindow::OnLanguageCommand, this, language.number);
    }
    Bind(wxEVT_LEFT_DOWN, &TitleWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &TitleWindow::OnLeftUp, this);
    Bind(wxEVT_MOTION, &TitleWindow::OnMotion, this);
    Bind(wxEVT_LEFT_DCLICK, &TitleWindow::OnLeftDClick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &TitleWindow::OnCaptureLost, this);
}

TitleWindow::~TitleWindow() = default;

bool TitleWindow::Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                         const wxPoint& pos) {
    if (!CreateScreen(background, parent, id, pos)) {
        return false;
    }
    const int height = background_->IsOk() ? background_->GetHeight() : 1;
    SetSize(wxGetDisplaySize().GetWidth(), height);

    const int parentWidth = parent->GetSize().GetWidth();
    close_button_ =
        CreateButton(kCloseButtonId, parentWidth, 0, "image/titlebar/close_normal.png",
                     "image/titlebar/close_hover.png", "image/titlebar/close_pressed.png");
    minimise_button_ = CreateButton(
        kMinimiseButtonId, close_button_->GetPosition().x, 1, "image/titlebar/minimize_normal.png",
        "image/titlebar/minimize_hover.png", "image/titlebar/minimize_pressed.png");
    settings_button_ =
        CreateButton(kSettingsButtonId, minimise_button_->GetPosition().x, 1,
                     "image/titlebar/setting-normal.png", "image/titlebar/setting-current.png",
                     "image/titlebar/setting-pressed.png");
    RefreshLabels();
    return true;
}

void TitleWindow::RefreshLabels() {
    SetAccessibleName(settings_button_, _("Settings"), AccessibleRole::kPushButton);
    SetAccessibleName(minimise_button_, _("Minimise"), AccessibleRole::kPushButton);
    SetAccessibleName(close_button_, _("Close"), AccessibleRole::kPushButton);
}

wxBitmap* TitleWindow::LoadPicture(const wxString& entry) {
    return ImageUtil::LoadSkinBitmap(entry);
}

SkBitmapButton* TitleWindow::CreateButton(wxWindowID id, int right, int gap, const wxString& normal,
                                          const wxString& current, const wxString& pressed) {
    wxBitmap* normalPicture = LoadPicture(normal);
    wxBitmap* pressedPicture = LoadPicture(pressed);
    wxBitmap* currentPicture = LoadPicture(current);
    return NewPictureButton(this, id, right - gap, 0, normalPicture, pressedPicture, currentPicture,
                            background_.get());
}

void TitleWindow::SetCurrentLanguage(int number) {
    current_language_ = number;
}

wxWindow* TitleWindow::TopWindow() {
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    return top != nullptr ? top : wxGetTopLevelParent(this);
}

void TitleWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DrawPicture(dc);
}

void TitleWindow::OnCloseButton(wxCommandEvent&) {
    wxWindow* top = TopWindow();
    wxCloseEvent* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, 0);
    close->SetEventObject(top);
    top->GetEventHandler()->QueueEvent(close);
}

void TitleWindow::OnMinimiseButton(wxCommandEvent&) {
    if (wxTopLevelWindow* top = wxDynamicCast(TopWindow(), wxTopLevelWindow)) {
        top->Iconize(true);
    }
}

wxMenu* TitleWindow::BuildMenu() const {
    wxMenu* menu = new wxMenu;
    // The label the Open button beside the backup list carries.
    menu->Append(kOpenFolderCommand,
                 wxGetTranslation(wxString::FromUTF8("Open a backup folder\xE2\x80\xA6")));
    menu->AppendSeparator();
    menu->Append(kHelpCommand, _("Help"));
    wxMenu* languages = new wxMenu;
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        // Each language is named in itself, whatever the interface language; one of them
        // is chosen, so they form one group of radio items.
        languages->AppendRadioItem(language.number, wxString::FromUTF8(language.label));
    }
    if (languages->FindItem(current_language_) != nullptr) {
        languages->Check(current_language_, true);
    }
    menu->AppendSubMenu(languages, _("Language"));
    menu->AppendSeparator();
    menu->Append(kSupportCommand, _("Support"));
    menu->AppendSeparator();
    menu->Append(kCheckForUpdateCommand, _("Check for Update"));
    menu->AppendSeparator();
    menu->Append(kAboutCommand, _("About"));
    return menu;
}

void TitleWindow::OnSettingsButton(wxCommandEvent&) {
    std::unique_ptr<wxMenu> menu(BuildMenu());
    // Under the button, also when F10 opens it and the pointer is elsewhere.
    PopupMenu(menu.get(), settings_button_ != nullptr
                              ? settings_button_->GetPosition() +
                                    wxPoint(0, settings_button_->GetSize().GetHeight())
                              : wxDefaultPosition);
}

void TitleWindow::OnMenuCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case kHelpCommand:
            OpenPage(ProgramHelpPage());
            break;
        case kSupportCommand:
            OpenPage(ProgramSupportPage());
            break;
        case kCheckForUpdateCommand:
            // The check runs as a task; its answer comes to the main frame as an event.
            if (auto* frame = wxDynamicCast(TopWindow(), MainFrame)) {
                if (DomainOption* option = GetDomainOption()) {
                    option->CheckForUpdate(frame->TaskResults());
                }
            }
            break;
        case kAboutCommand: {
            wxBitmap* background = ImageUtil::LoadSkinBitmap("image/dialog/dialog_bg.png");
            const wxSize size = background != nullptr ? background->GetSize() : wxSize(400, 300);
            AboutDialog dialog;
            if (dialog.Create(background, TopWindow(), wxID_ANY, _("About"), wxDefaultPosition,
                              size, wxBORDER_NONE | wxFRAME_SHAPED)) {
                dialog.CentreOnParent(wxBOTH);
                dialog.ShowModal();
            }
            break;
        }
        default:
            break;
    }
}

void TitleWindow::OnOpenFolderCommand(wxCommandEvent& /*event*/) {
    wxWindow* top = TopWindow();
    top->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, kOpenFolderCommand));
}

void TitleWindow::OnLanguageCommand(wxCommandEvent& event) {
    int number = 0;
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        if (language.number == event.GetId()) {
            number = language.number;
        }
    }
    current_language_ = number;
    wxWindow* top = TopWindow();
    wxCommandEvent* changed = new wxCommandEvent(EVT_LANGUAGE_CHANGED, top->GetId());
    changed->SetInt(number);
    top->GetEventHandler()->QueueEvent(changed);
}

void TitleWindow::OnLeftDown(wxMouseEvent& event) {
    SkWindowMove::BeginMove(TopWindow(), this, event, &drag_offset_);
}

void TitleWindow::OnMotion(wxMouseEvent& event) {
    SkWindowMove::DragMove(TopWindow(), this, event, drag_offset_);
}

void TitleWindow::OnLeftUp(wxMouseEvent&) {
    SkWindowMove::EndMove(TopWindow(), this);
}

void TitleWindow::OnLeftDClick(wxMouseEvent&) {
    // A double click neither maximises nor restores the frame.
}

void TitleWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The drag simply ends.
}
