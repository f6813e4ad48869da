// The list view of the kind screen: one row per record with the kind's columns, a check
// box in the first cell of each row.
#ifndef WINDOW_CONTENT_LIST_VIEW_H
#define WINDOW_CONTENT_LIST_VIEW_H

#include <wx/gdicmn.h>

#include "window/content/item_view.h"

class wxGridEvent;
class wxWindow;

namespace harvest {

class ListView : public ItemView {
  public:
    // The grid, a child of `parent` at `rect`, starts hidden.
    ListView(wxWindow* parent, const wxRect& rect);

    void Show(bool show) override;
    void Fill(const KindRow& kind, const std::shared_ptr<RecordList>& records) override;
    void CheckAll(bool checked) override;
    void SetChecked(const std::vector<int32_t>& indices) override;
    void CollectChecked(std::vector<int32_t>* indices) const override;
    void Relabel() override;
    void Clear() override;
    PelGrid* GetGrid() const override { return grid_; }

  private:
    void SetColumns(const KindRow& kind);
    void AppendRow(const std::vector<wxString>& texts);
    void OnCellClick(wxGridEvent& event);

    PelGrid* grid_ = nullptr;
    const KindRow* kind_ = nullptr;  // the kind whose rows are shown; null for none
};

}  // namespace harvest

#endif
