// The search across every kind of the open backup (Ctrl+F on the kind screen): a field
// for the words and the items found, kind by kind; Enter or a double click on an item
// opens it on the kind screen.
#ifndef WINDOW_CONTENT_ITEM_SEARCH_DIALOG_H
#define WINDOW_CONTENT_ITEM_SEARCH_DIALOG_H

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "domain/item_search.h"

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

class ItemSearchDialog : public wxDialog {
  public:
    using OpenItem = std::function<void(uint32_t kind, int32_t record)>;

    // A dialog over `parent` that searches the device's kinds and hands a chosen item to
    // `open`.
    ItemSearchDialog(wxWindow* parent, OpenItem open);

    // The backup searched; null for none. The last words are searched again.
    void SetDevice(const harvest::Device* device);
    // Texts in the current language.
    void RefreshLabels();

    wxTextCtrl* GetField() const { return field_; }
    wxListCtrl* GetResults() const { return results_; }
    wxStaticText* GetStatus() const { return status_; }
    wxButton* GetCloseButton() const { return close_; }
    const std::vector<harvest::SearchHit>& GetHits() const { return hits_; }

  private:
    void Search();
    void OnText(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnActivated(wxListEvent& event);
    void Open(long index);
    // Hides the window (Escape, Close) and gives the keys back to its screen.
    void Dismiss();

    OpenItem open_;
    const harvest::Device* device_ = nullptr;
    wxTextCtrl* field_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxButton* close_ = nullptr;
    wxListCtrl* results_ = nullptr;
    wxTimer timer_;
    std::vector<harvest::SearchHit> hits_;
};

#endif
