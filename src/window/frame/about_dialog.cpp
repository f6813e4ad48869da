// The About dialog.
#include "window/frame/about_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/region.h>
#include <wx/settings.h>

#include "common/paths.h"
#include "common/image_util.h"
#include "window/base/msw/sk_hyperlink_ctrl.h"
#include "window/base/msw/sk_static_bitmap.h"
#include "window/base/msw/sk_static_text.h"
#include "window/base/program_options.h"
#include "window/base/sk_bitmap_button.h"
#include "window/base/sk_round_shape.h"
#include "window/base/sk_window_move.h"

wxIMPLEMENT_DYNAMIC_CLASS(AboutDialogBase, wxDialog);
wxIMPLEMENT_DYNAMIC_CLASS(AboutDialog, AboutDialogBase);

namespace {
// The vertical positions are pixels from the top of the dialog and have to be kept in step by
// hand: the logo covers 36 to 116, which leaves 4 pixels before the version line at 120.
const int kLogoSize = 80;
const int kLogoTop = 36;
const int kVersionTop = 120;
const int kRightsTop = 150;
const int kLinkTop = 190;

// The GUI font, bold, at 10 points: the dialog's title and its button.
wxFont BoldFont() {
    // wxFont shares its data and copies it on change, so the setters below leave the system's GUI
    // font as it was.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(10);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

}  // namespace

AboutDialogBase::AboutDialogBase()
    : logo_(nullptr), background_(nullptr), ok_button_(nullptr), close_button_(nullptr) {
    // These handlers do not skip the event, so wxDialog's own treatment of wxID_OK, which would
    // end with that id as the result, does not run.
    for (const wxWindowID id :
         {static_cast<wxWindowID>(kCloseButtonId), static_cast<wxWindowID>(wxID_CLOSE),
          static_cast<wxWindowID>(wxID_OK)}) {
        Bind(wxEVT_BUTTON, &AboutDialogBase::OnEndButton, this, id);
    }
    Bind(wxEVT_LEFT_DOWN, &AboutDialogBase::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &AboutDialogBase::OnLeftUp, this);
    Bind(wxEVT_MOTION, &AboutDialogBase::OnMotion, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of the capture, and
    // asserts otherwise, so this binding is needed although its handler is empty.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &AboutDialogBase::OnCaptureLost, this);
}

// The child controls are destroyed by wxWidgets along with their parent; only the two bitmaps are
// the dialog's to delete, and either may be null.
AboutDialogBase::~AboutDialogBase() {
    delete logo_;
    delete background_;
}

// Takes ownership of `background` whatever the outcome: a failure deletes it here, a success
// leaves it to the destructor. It may be null, and then OnPaint is not bound and neither picture
// nor title is drawn by this class. `size` should be a real size, since the rounded shape is cut
// from it.
bool AboutDialogBase::Create(wxBitmap* background, wxWindow* parent, wxWindowID id,
                             const wxString& title, const wxPoint& pos, const wxSize& size,
                             long style) {
    if (!wxDialog::Create(parent, id, title, pos, size, style, wxDialogNameStr)) {
        delete background;
        return false;
    }
    if (background != nullptr) {
        background_ = background;
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &AboutDialogBase::OnPaint, this);
    }
    const wxImage logo = ImageUtil::GetSkinBitmap("application/application.png").ConvertToImage();
    // The fallback keeps logo_ from being null, because CreateContent dereferences it without a
    // check.
    logo_ = logo.IsOk() ? new wxBitmap(logo.Scale(kLogoSize, kLogoSize, wxIMAGE_QUALITY_HIGH))
                        : new wxBitmap(kLogoSize, kLogoSize);
    // These steps need the window, background_ and logo_ in place: they measure with GetSize() and
    // hand the bitmaps to the child controls.
    CreateTitleButtons();
    CreateContent();
    CreateButtons();
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetRoundShape(this, size.GetWidth(), size.GetHeight(), 8);
    Centre(wxBOTH);
    return true;
}

void AboutDialogBase::CreateTitleButtons() {
    // Only a close button: the dialog is modal, and minimising it would leave the frame
    // waiting for a window that is out of sight.
    wxBitmap* normal = ImageUtil::LoadSkinBitmap("image/titlebar/close_normal.png");
    wxBitmap* pressed = ImageUtil::LoadSkinBitmap("image/titlebar/close_pressed.png");
    wxBitmap* current = ImageUtil::LoadSkinBitmap("image/titlebar/close_hover.png");
    close_button_ = NewPictureButton(this, kCloseButtonId, GetSize().GetWidth() - 4, 2, normal,
                                     pressed, current, background_);
}

void AboutDialogBase::CreateContent() {
    const int width = GetSize().GetWidth();

    SkStaticBitmap* logo = new SkStaticBitmap;
    // Centred by halving the space left over: in a dialog 400 wide the 80 pixel logo starts at
    // 160.
    logo->Create(this, wxID_ANY, *logo_, wxPoint((width - logo_->GetWidth()) / 2, kLogoTop));
    logo->SetBackgroundBitmap(background_);

    // The generic link refuses an empty label as well as an empty address; a blank keeps
    // the line empty when the options name no home page.
    const wxString home = ProgramHomePage();
    const wxString label = home.empty() ? wxString(" ") : home;
    SkHyperLinkCtrl* link = new SkHyperLinkCtrl;
    link->Create(this, wxID_ANY, label, home, wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE,
                 wxHyperlinkCtrlNameStr);
    wxFont linkFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    linkFont.SetUnderlined(true);
    link->SetFont(linkFont);
    // The best size depends on the font, so it is taken after SetFont; the centring below then
    // uses the resulting width.
    link->SetSize(link->GetBestSize());
    link->SetBackgroundBitmap(background_);
    link->Move((width - link->GetSize().GetWidth()) / 2, kLinkTop);
    // Without an address the line stays empty (not even the underline of the blank).
    link->Show(!home.empty());

    const wxString lines[] = {
        GetApplicationTitle() + " " + GetVersion(),
        // The key holds a non-ASCII sign: it is looked up as UTF-8, not in the C library's
        // code page.
        wxGetTranslation(wxString::FromUTF8(wxTRANSLATE("Copyright © "))) + GetBuildYear() + " " +
            GetMakerName() + _(". All rights reserved."),
    };
    const int tops[] = {kVersionTop, kRightsTop};
    // Pairs each text with the top of the same index; another line needs an entry in both arrays
    // and a higher bound here.
    for (int i = 0; i < 2; ++i) {
        SkStaticText* text = new SkStaticText;
        text->Create(this, wxID_ANY, lines[i]);
        text->SetForegroundColour(*wxBLACK);
        text->SetBackgroundBitmap(background_);
        const int textWidth = text->GetTextExtent(lines[i]).GetWidth();
        text->Move((width - textWidth) / 2, tops[i]);
    }
}

void AboutDialogBase::CreateButtons() {
    const wxSize size = GetSize();
    ok_button_ = new wxButton;
    ok_button_->Create(this, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                       wxDefaultValidator, wxButtonNameStr);
    // The font goes in before the label is measured, as the button's size is derived from that
    // text extent.
    ok_button_->SetFont(BoldFont());
    const wxString label = _("OK");
    ok_button_->SetLabel(label);
    const wxSize text = ok_button_->GetTextExtent(label);
    const wxSize button(text.GetWidth() + 16, text.GetHeight() + 8);
    // The native button keeps at least its own minimum; the size set here is the one the
    // layout below counts with.
    ok_button_->SetMinSize(button);
    ok_button_->SetSize(button);
    // Read back because it may exceed the size asked for. The margins are 20 at the right and 40
    // at the bottom: an 80 x 30 button in a 500 x 300 dialog lands at (400, 230).
    const wxSize actual = ok_button_->GetSize();
    ok_button_->Move(size.GetWidth() - actual.GetWidth() - 20,
                     size.GetHeight() - actual.GetHeight() - 40);
}

// Drawing goes to an off-screen buffer that reaches the window when `dc` is destroyed, which
// avoids flicker. The background comes first, since it would cover the title.
void AboutDialogBase::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    DrawBackground(dc);
    DrawTitle(dc);
}

void AboutDialogBase::DrawBackground(wxDC& dc) {
    if (background_ != nullptr && background_->IsOk()) {
        dc.DrawBitmap(*background_, 0, 0, false);
    }
}

void AboutDialogBase::DrawTitle(wxDC& dc) {
    dc.SetFont(BoldFont());
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(GetTitle(), 20, 6);
}

// EndModal is valid only while the dialog runs modally; shown otherwise, it is merely hidden and
// still exists for its owner to destroy. The modal result is 0 whichever button was pressed, so
// callers cannot tell them apart.
void AboutDialogBase::OnEndButton(wxCommandEvent&) {
    if (IsModal()) {
        EndModal(0);
    } else {
        Hide();
    }
}

// Fills drag_offset_, which OnMotion passes on for every later mouse move until OnLeftUp ends the
// drag.
void AboutDialogBase::OnLeftDown(wxMouseEvent& event) {
    SkWindowMove::BeginMove(this, this, event, &drag_offset_);
}

void AboutDialogBase::OnMotion(wxMouseEvent& event) {
    SkWindowMove::DragMove(this, this, event, drag_offset_);
}

void AboutDialogBase::OnLeftUp(wxMouseEvent&) {
    SkWindowMove::EndMove(this, this);
}

void AboutDialogBase::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The drag simply ends.
}
