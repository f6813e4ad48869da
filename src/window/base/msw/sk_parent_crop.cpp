// The background piece of the static controls and the word button.
#include "window/base/msw/sk_parent_crop.h"

#include "common/image_util.h"

void SkDrawParentCrop(wxWindow* control, const wxBitmap* bg, wxRect* stored, wxBitmap* crop,
                      wxDC& dc, bool useMask) {
    if (bg == nullptr || !bg->IsOk()) {
        return;
    }
    wxRect rect = control->GetRect();
    if (rect != *stored) {
        *stored = rect;
        if (bg->GetHeight() < rect.y + rect.height) {
            rect.height = bg->GetHeight() - rect.y;
        }
        if (bg->GetWidth() < rect.x + rect.width) {
            rect.width = bg->GetWidth() - rect.x;
        }
        wxASSERT(bg->GetHeight() >= (rect.y + rect.height));
        wxASSERT(bg->GetWidth() >= (rect.x + rect.width));
        if (rect.width > 0 && rect.height > 0) {
            *crop = ImageUtil::CropBitmap(*bg, rect.x, rect.y, rect.width, rect.height);
        } else {
            *crop = wxNullBitmap;
        }
    }
    if (crop->IsOk()) {
        dc.DrawBitmap(*crop, 0, 0, useMask);
    }
}
