#include "window/content/item_search_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "domain/item_order.h"
#include "domain/kind_table.h"

namespace {

// More would only slow the list down; the words can always be made narrower.
constexpr size_t kMostHits = 1000;
// The pause after a keystroke before the search runs: typing stays smooth.
constexpr int kTypingPauseMs = 150;

std::string LocaleName() {
    const wxLocale* locale = wxGetLocale();
    return locale != nullptr ? locale->GetCanonicalName().ToStdString() : std::string();
}

}  // namespace

ItemSearchDialog::ItemSearchDialog(wxWindow* parent, OpenItem open)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(520, 420),
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER),
      open_(std::move(open)),
      timer_(this) {
    field_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_ENTER);
    status_ = new wxStaticText(this, wxID_ANY, wxString());
    results_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL);
    results_->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 140);
    results_->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 340);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(field_, 0, wxEXPAND | wxALL, 8);
    sizer->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(results_, 1, wxEXPAND | wxALL, 8);
    // Without a window manager the window has no title bar of its own to close it by.
    close_ = new wxButton(this, wxID_CLOSE, _("Close"));
    sizer->Add(close_, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Dismiss(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            Dismiss();
            return;
        }
        event.Skip();
    });
    field_->Bind(wxEVT_TEXT, &ItemSearchDialog::OnText, this);
    field_->Bind(wxEVT_TEXT_ENTER, &ItemSearchDialog::OnEnter, this);
    results_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ItemSearchDialog::OnActivated, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Search(); });
    RefreshLabels();
}

void ItemSearchDialog::RefreshLabels() {
    SetTitle(_("Find in this backup"));
    field_->SetHint(_("Words to find in every kind"));
    wxListItem column;
    column.SetText(_("Kind"));
    results_->SetColumn(0, column);
    column.SetText(_("Item"));
    results_->SetColumn(1, column);
    field_->SetName(_("Words to find in every kind"));
    results_->SetName(_("Items found"));
    close_->SetLabel(_("Close"));
}

void ItemSearchDialog::SetDevice(const harvest::Device* device) {
    device_ = device;
    Search();
}

void ItemSearchDialog::OnText(wxCommandEvent& /*event*/) {
    timer_.StartOnce(kTypingPauseMs);
}

void ItemSearchDialog::OnEnter(wxCommandEvent& /*event*/) {
    if (timer_.IsRunning()) {
        timer_.Stop();
        Search();
    }
    // Enter in the field opens the first item found.
    if (!hits_.empty()) {
        Open(0);
    }
}

void ItemSearchDialog::Search() {
    timer_.Stop();
    hits_.clear();
    results_->DeleteAllItems();
    const wxString words = field_->GetValue();
    if (device_ != nullptr) {
        hits_ = harvest::SearchKinds(*device_, words, kMostHits);
    }
    for (size_t i = 0; i < hits_.size(); ++i) {
        const harvest::KindRow* kind = harvest::FindKind(hits_[i].kind);
        const long row = results_->InsertItem(static_cast<long>(i),
                                              kind != nullptr ? wxGetTranslation(kind->label)
                                                              : wxString());
        wxString text = hits_[i].text;
        text.Replace("\n", " ");
        results_->SetItem(row, 1, text);
    }
    if (words.Strip(wxString::both).empty()) {
        status_->SetLabel(wxString());
    } else if (hits_.empty()) {
        status_->SetLabel(_("No item holds these words."));
    } else if (hits_.size() >= kMostHits) {
        status_->SetLabel(wxString::Format(
            _("The first %s items found are shown."),
            harvest::GroupedNumber(static_cast<int64_t>(kMostHits), LocaleName())));
    } else {
        status_->SetLabel(wxString::Format(
            _("Items found: %s"),
            harvest::GroupedNumber(static_cast<int64_t>(hits_.size()), LocaleName())));
    }
}

void ItemSearchDialog::Dismiss() {
    Hide();
    // The keys go back to the screen the search was opened from.
    if (GetParent() != nullptr) {
        GetParent()->SetFocus();
    }
}

void ItemSearchDialog::OnActivated(wxListEvent& event) {
    Open(event.GetIndex());
}

void ItemSearchDialog::Open(long index) {
    if (index < 0 || static_cast<size_t>(index) >= hits_.size()) {
        return;
    }
    const harvest::SearchHit hit = hits_[static_cast<size_t>(index)];
    Hide();
    if (open_) {
        open_(hit.kind, hit.record);
    }
}
