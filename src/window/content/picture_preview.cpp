// The preview window of the photo grids.
#include "window/content/picture_preview.h"

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/control.h>
#include <wx/datetime.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "common/events.h"
#include "common/image_util.h"
#include "common/picture_decode.h"
#include "window/content/thumbnail_worker.h"

namespace harvest {

namespace {

// The dialog background's title strip and footer, which keep their heights when the
// background is stretched to the window.
constexpr int kTitleHeight = 32;
constexpr int kFooterHeight = 82;
constexpr int kMargin = 12;
// Id of the decode result (the window's own events: no other task sends to it).
constexpr int kEventPreviewDecoded = 1;

// What the worker found for one picture.
struct PreviewPicture {
    int index = -1;
    wxImage image;  // fitted to the area; invalid when the file gives no picture
    uint64_t width = 0;
    uint64_t height = 0;
};

// The dialog background stretched to `size`: the title strip and the footer stretched only
// across, the white middle across and down.
wxBitmap* StretchedBackground(const wxSize& size) {
    const wxImage source = ImageUtil::GetSkinBitmap("image/dialog/dialog_bg.png").ConvertToImage();
    if (!source.IsOk() || source.GetHeight() <= kTitleHeight + kFooterHeight) {
        wxImage plain(size.GetWidth(), size.GetHeight());
        plain.SetRGB(wxRect(wxPoint(0, 0), size), 255, 255, 255);
        return new wxBitmap(plain);
    }
    const int w = source.GetWidth();
    const int h = source.GetHeight();
    const int middle = size.GetHeight() - kTitleHeight - kFooterHeight;
    wxImage out(size.GetWidth(), size.GetHeight());
    const struct {
        int top, height, targetTop, targetHeight;
    } bands[] = {{0, kTitleHeight, 0, kTitleHeight},
                 {kTitleHeight, h - kTitleHeight - kFooterHeight, kTitleHeight, middle},
                 {h - kFooterHeight, kFooterHeight, kTitleHeight + middle, kFooterHeight}};
    for (const auto& band : bands) {
        wxImage piece = source.GetSubImage(wxRect(0, band.top, w, band.height));
        piece.Rescale(size.GetWidth(), std::max(band.targetHeight, 1), wxIMAGE_QUALITY_BILINEAR);
        out.Paste(piece, 0, band.targetTop);
    }
    return new wxBitmap(out);
}

// The size of a width x height picture fitted into `room`, keeping its aspect.
wxSize Fitted(int width, int height, const wxSize& room) {
    if (width <= 0 || height <= 0) {
        return wxSize();
    }
    const double scale = std::min(static_cast<double>(room.GetWidth()) / width,
                                  static_cast<double>(room.GetHeight()) / height);
    return wxSize(std::max(1, static_cast<int>(width * scale)),
                  std::max(1, static_cast<int>(height * scale)));
}

// Worker: reads and decodes the picture at `storedPath` of `backup`, fitted into `room`.
void Decode(TaskControl& task, BackupRecord* backup, const std::string& storedPath, bool movie,
            int index, wxSize room) {
    auto result = std::make_shared<PreviewPicture>();
    result->index = index;
    std::string bytes;
    if (!storedPath.empty() && ReadBackedUpBytes(backup, storedPath, &bytes)) {
        PictureHeaderSize(bytes, PictureFormatOf(bytes), &result->width, &result->height);
        if (task.IsCancelled()) {
            return;
        }
        const wxImage image = DecodePicture(bytes, std::max(room.GetWidth(), room.GetHeight()));
        if (image.IsOk()) {
            const wxSize fitted = Fitted(image.GetWidth(), image.GetHeight(), room);
            result->image =
                image.Scale(fitted.GetWidth(), fitted.GetHeight(), wxIMAGE_QUALITY_HIGH);
        } else if (movie) {
            result->image = ThumbnailWorker::PlayTile(Fitted(4, 3, room));
        }
    }
    QueueThreadEvent(task.Target(), kEventPreviewDecoded, std::move(result));
}

wxFont PreviewFont(bool bold) {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(10);
    if (bold) {
        font.SetWeight(wxFONTWEIGHT_BOLD);
    }
    return font;
}

}  // namespace

PicturePreview::PicturePreview(std::shared_ptr<const RecordList> photos)
    : photos_(std::move(photos)) {
    Bind(wxEVT_CHAR_HOOK, &PicturePreview::OnKey, this);
    Bind(wxEVT_THREAD, &PicturePreview::OnDecoded, this, kEventPreviewDecoded);
    Bind(wxEVT_CLOSE_WINDOW, &PicturePreview::OnClose, this);
    // The title strip's close button ends the window instead of hiding it.
    Unbind(wxEVT_BUTTON, &PicturePreview::OnEndButton, static_cast<AboutDialogBase*>(this),
           kCloseButtonId);
    Bind(wxEVT_BUTTON, &PicturePreview::OnCloseButton, this, kCloseButtonId);
}

PicturePreview* PicturePreview::Open(wxWindow* parent, std::shared_ptr<const RecordList> photos,
                                     int index) {
    wxSize size(kWidth, kHeight);
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(parent) == wxNOT_FOUND
                                        ? 0u
                                        : static_cast<unsigned>(wxDisplay::GetFromWindow(parent)))
                              .GetClientArea();
    size.SetWidth(std::min(size.GetWidth(), screen.GetWidth() - 40));
    size.SetHeight(std::min(size.GetHeight(), screen.GetHeight() - 40));
    auto* preview = new PicturePreview(std::move(photos));
    if (!preview->Create(StretchedBackground(size), wxGetTopLevelParent(parent), wxID_ANY,
                         _("Preview"), wxDefaultPosition, size, wxBORDER_NONE | wxFRAME_SHAPED)) {
        delete preview;
        return nullptr;
    }
    preview->CentreOnParent(wxBOTH);
    preview->Show();
    preview->ShowPicture(index);
    preview->Raise();
    preview->SetFocus();
    return preview;
}

void PicturePreview::CreateButtons() {
    const wxSize size = GetSize();
    const auto make = [&](const wxString& label, const wxString& name, int x) {
        auto* button = new wxButton(this, wxID_ANY, label);
        button->SetFont(PreviewFont(true));
        button->SetToolTip(name);
        button->SetName(name);
        const wxSize best(40, button->GetBestSize().GetHeight());
        button->SetSize(best);
        button->Move(x < 0 ? size.GetWidth() + x - best.GetWidth() : x,
                     size.GetHeight() - kFooterHeight + (kFooterHeight - best.GetHeight()) / 2);
        return button;
    };
    previous_ = make(wxString::FromUTF8("\xE2\x97\x80"), _("Previous picture"), 20);
    next_ = make(wxString::FromUTF8("\xE2\x96\xB6"), _("Next picture"), -20);
    previous_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowPicture(index_ - 1); });
    next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowPicture(index_ + 1); });
}

wxRect PicturePreview::GetPictureArea() const {
    const wxSize size = GetClientSize();
    return wxRect(kMargin, kTitleHeight + kMargin, size.GetWidth() - 2 * kMargin,
                  size.GetHeight() - kTitleHeight - kFooterHeight - 2 * kMargin);
}

wxRect PicturePreview::GetPictureRect() const {
    if (!picture_.IsOk()) {
        return wxRect();
    }
    const wxRect area = GetPictureArea();
    const wxSize shown = picture_.GetSize();
    return wxRect(area.x + (area.width - shown.GetWidth()) / 2,
                  area.y + (area.height - shown.GetHeight()) / 2, shown.GetWidth(),
                  shown.GetHeight());
}

void PicturePreview::ShowPicture(int index) {
    if (!photos_ || index < 0 || index >= static_cast<int>(photos_->Size())) {
        return;
    }
    index_ = index;
    loaded_ = false;
    picture_ = wxBitmap();
    SetLines(0, 0);
    previous_->Enable(index_ > 0);
    next_->Enable(index_ + 1 < static_cast<int>(photos_->Size()));
    Refresh();
    const Photo* photo = photos_->Get<Photo>(static_cast<size_t>(index));
    // The worker gets copies: the records are the window thread's.
    const std::string stored =
        photo != nullptr ? std::string(photo->path.utf8_str()) : std::string();
    const bool movie = photo != nullptr && ThumbnailWorker::IsMovieName(photo->fileName);
    BackupRecord* backup = photos_->backup;
    const wxSize room = GetPictureArea().GetSize();
    // A new relay: the one before is cancelled with what it had sent.
    decoding_ = std::make_unique<TaskRelay>(this);
    decoding_->Start([backup, stored, movie, index, room](TaskControl& task) {
        Decode(task, backup, stored, movie, index, room);
    });
}

void PicturePreview::SetLines(uint64_t width, uint64_t height) {
    const Photo* photo = photos_->Get<Photo>(static_cast<size_t>(index_));
    if (photo == nullptr) {
        name_line_.clear();
        detail_line_.clear();
        return;
    }
    name_line_ = photo->fileName;
    wxArrayString parts;
    if (photo->modified > 0) {
        parts.Add(wxDateTime(static_cast<time_t>(photo->modified)).Format("%x %X"));
    }
    if (!photo->sizeText.empty()) {
        parts.Add(photo->sizeText);
    }
    if (width > 0 && height > 0) {
        parts.Add(wxString::Format(_("%llu x %llu pixels"), static_cast<unsigned long long>(width),
                                   static_cast<unsigned long long>(height)));
    }
    if (photo->path.empty()) {
        parts.Add(_("not in this backup"));
    }
    detail_line_.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        detail_line_ += (i > 0 ? wxString::FromUTF8("  \xC2\xB7  ") : wxString()) + parts[i];
    }
}

void PicturePreview::OnDecoded(wxThreadEvent& event) {
    std::shared_ptr<PreviewPicture> result = TakePayload<PreviewPicture>(event);
    if (!result || result->index != index_) {
        return;
    }
    loaded_ = true;
    picture_ = result->image.IsOk() ? wxBitmap(result->image) : wxBitmap();
    SetLines(result->width, result->height);
    Refresh();
}

void PicturePreview::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    DrawBackground(dc);
    DrawTitle(dc);
    const wxRect area = GetPictureArea();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (picture_.IsOk()) {
        dc.DrawBitmap(picture_, GetPictureRect().GetPosition(), false);
    } else if (loaded_) {
        dc.SetFont(PreviewFont(false));
        dc.SetTextForeground(wxColour(90, 90, 90));
        const wxString text = _("This file cannot be shown as a picture.");
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, area.x + (area.width - extent.x) / 2,
                    area.y + (area.height - extent.y) / 2);
    }
    // The lines in the footer, between the arrows.
    const wxSize size = GetClientSize();
    const int left = previous_->GetRect().GetRight() + kMargin;
    const int room = next_->GetPosition().x - kMargin - left;
    const int top = size.GetHeight() - kFooterHeight + 16;
    const struct {
        const wxString* text;
        bool bold;
        wxColour colour;
    } lines[] = {{&name_line_, true, *wxBLACK}, {&detail_line_, false, wxColour(70, 70, 70)}};
    int y = top;
    for (const auto& line : lines) {
        dc.SetFont(PreviewFont(line.bold));
        dc.SetTextForeground(line.colour);
        const wxString shown = wxControl::Ellipsize(*line.text, dc, wxELLIPSIZE_MIDDLE, room);
        const int width = dc.GetTextExtent(shown).x;
        dc.DrawText(shown, left + (room - width) / 2, y);
        y += dc.GetCharHeight() + 6;
    }
}

void PicturePreview::OnKey(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            ShowPicture(index_ - 1);
            return;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            ShowPicture(index_ + 1);
            return;
        case WXK_ESCAPE:
            Close();
            return;
        default:
            event.Skip();
    }
}

void PicturePreview::OnCloseButton(wxCommandEvent&) {
    Close();
}

void PicturePreview::OnClose(wxCloseEvent&) {
    decoding_.reset();
    Destroy();
}

}  // namespace harvest
