// The toolbar.
#include "window/base/sk_toolbar.h"

#include <memory>
#include <vector>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "common/paths.h"
#include "common/image_util.h"
#include "window/base/program_options.h"
#include "window/base/sk_bottom_word_button.h"
#include "window/base/sk_window_move.h"
#include "window/base/skin_value.h"

wxIMPLEMENT_DYNAMIC_CLASS(SkToolbar, SkPictureScreen);

namespace {
const int kIconSize = 48;
// Space kept between the last button and the toolbar's right edge.
const int kRightMargin = 2;

}  // namespace

wxString ToolbarProductLine(const wxString& maker, const wxString& product) {
    wxString line = product;
    if (product.Contains(maker)) {
        line = product.Mid(maker.length() + 1);
    }
    // The product name joins its words with "+"; the heading shows them as words.
    line.Replace("+", " ");
    return line;
}

SkToolbar::SkToolbar()
    : background_width_(0),
      background_height_(0),
      application_icon_(nullptr),
      home_button_(nullptr),
      help_button_(nullptr) {}

SkToolbar::~SkToolbar() {
    delete application_icon_;
}

bool SkToolbar::Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos) {
    if (!CreateScreen(background, parent, id, pos)) {
        return false;
    }
    const wxSize size = GetSize();
    Bind(wxEVT_PAINT, &SkToolbar::OnPaint, this);
    Bind(wxEVT_BUTTON, &SkToolbar::OnHelp, this, kHelpButtonId);

    wxImage icon = ImageUtil::GetSkinBitmap("application/application.png").ConvertToImage();
    if (icon.IsOk()) {
        application_icon_ = new wxBitmap(icon.Scale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH));
    }
    background_width_ = size.GetWidth();
    background_height_ = size.GetHeight();

    const SkinEntry& place = SkinValue("/face/toolwindow/home-button");
    const wxBitmap backgroundCopy = background_->IsOk() ? *background_ : wxNullBitmap;

    home_button_ = new SkBottomWordButton;
    home_button_->Create(this, kHomeButtonId, wxPoint(place.x, place.y));
    home_button_->SetBitmaps(ImageUtil::GetSkinBitmap("image/toolbar/home-normal.png"), 0, 0,
                             ImageUtil::GetSkinBitmap("image/toolbar/home-current.png"),
                             ImageUtil::GetSkinBitmap("image/toolbar/home-pressed.png"));
    home_button_->SetBackground(backgroundCopy, kSkBackgroundCrop);
    home_button_->SetIconGap(place.height);

    help_button_ = new SkBottomWordButton;
    help_button_->Create(this, kHelpButtonId,
                         wxPoint(place.x + home_button_->GetSize().GetWidth(), place.y));
    help_button_->SetBitmaps(ImageUtil::GetSkinBitmap("image/toolbar/help-normal.png"), 0, 0,
                             ImageUtil::GetSkinBitmap("image/toolbar/help-current.png"),
                             ImageUtil::GetSkinBitmap("image/toolbar/help-pressed.png"));
    help_button_->SetBackground(backgroundCopy, kSkBackgroundCrop);
    help_button_->SetIconGap(place.height);

    help_button_->Bind(wxEVT_SIZE, &SkToolbar::KeepButtonsInside, this);
    // The toolbar is part of the frame's header: dragging it moves the frame.
    SkWindowMove::MakeGrip(this);
    RefreshLabels();
    return true;
}

void SkToolbar::RefreshLabels() {
    const wxFont font = SkinFont("/face/toolwindow/home-button/font");
    const wxColour colour = SkinColour("/face/toolwindow/home-button/colour");
    home_button_->SetText(_("Home"), font);
    home_button_->SetForegroundColour(colour);
    help_button_->SetText(_("Help"), font);
    help_button_->SetForegroundColour(colour);
}

void SkToolbar::UpdateLanguage() {
    RefreshLabels();
    Refresh(true);
    Update();
}

void SkToolbar::KeepButtonsInside(wxSizeEvent& event) {
    event.Skip();
    const std::vector<wxWindow*> row = {home_button_, help_button_};
    bool overlap = false;
    for (size_t i = 0; i + 1 < row.size(); ++i) {
        if (row[i]->GetRect().Intersects(row[i + 1]->GetRect())) {
            overlap = true;
        }
    }
    const wxRect last = row.back()->GetRect();
    if (!overlap && last.GetRight() + 1 + kRightMargin <= GetSize().GetWidth()) {
        return;
    }
    int x = GetSize().GetWidth() - last.GetWidth() - kRightMargin;
    const int y = last.GetY();
    for (size_t i = row.size(); i-- > 0;) {
        if (i + 1 < row.size()) {
            x -= row[i]->GetSize().GetWidth();
        }
        row[i]->Move(x, y);
    }
}

void SkToolbar::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DrawPicture(dc);
    if (application_icon_ != nullptr) {
        dc.DrawBitmap(*application_icon_, 20, (background_height_ - kIconSize) / 2, true);
    }
    const wxString maker = GetMakerName();
    const wxString product = ToolbarProductLine(maker, GetProductName());
    wxFont font = SkinFont("/face/toolwindow/titlefont");
    font.SetWeight(wxFONTWEIGHT_NORMAL);
    dc.SetFont(font);
    dc.SetTextForeground(SkinColour("/face/toolwindow/textcolour"));
    const int height = dc.GetTextExtent(maker).GetHeight();
    dc.DrawText(maker, 100, 8);
    font.SetPointSize(20);
    dc.SetFont(font);
    dc.DrawText(product, 100, height + 16);
}

void SkToolbar::OnHelp(wxCommandEvent&) {
    wxLaunchDefaultBrowser(ProgramHelpPage());
}
