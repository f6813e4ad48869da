// The list view of the kind screen: one row per record with the kind's columns, a check
// box in the first cell of each row. The rows are a virtual table: cells are made from
// the records when painted, a click on a column title sorts by it (again: the other way),
// the titles' edges drag to resize, a filter narrows the rows, and a cut text shows whole
// as the cell's tooltip. Ticks stay with the records whatever the order.
#ifndef WINDOW_CONTENT_LIST_VIEW_H
#define WINDOW_CONTENT_LIST_VIEW_H

#include <functional>
#include <memory>

#include <wx/gdicmn.h>

#include "window/content/item_view.h"

class TaskRelay;
class wxGridEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxThreadEvent;
class wxWindow;

namespace harvest {

class ItemTable;

class ListView : public ItemView {
  public:
    // The grid, a child of `parent` at `rect`, starts hidden.
    ListView(wxWindow* parent, const wxRect& rect);
    ~ListView() override;

    void Show(bool show) override;
    void Fill(const KindRow& kind, const std::shared_ptr<RecordList>& records) override;
    // Checks or unchecks the rows shown (all of them when no filter narrows them).
    void CheckAll(bool checked) override;
    void SetChecked(const std::vector<int32_t>& indices) override;
    void CollectChecked(std::vector<int32_t>* indices) const override;
    void Relabel() override;
    void Clear() override;
    PelGrid* GetGrid() const override { return grid_; }
    ListView* GetListView() override { return this; }

    // Shows the records one of whose cells holds the text (case and accents aside). The
    // cells are folded for that on a worker when the kind is filled (and kept with its
    // records); a text typed before they are ready narrows the rows when they come, and
    // the listener is told then.
    void Filter(const wxString& text);
    void SetFilterListener(std::function<void()> listener) { on_filtered_ = std::move(listener); }
    // Runs at the start of every folding worker, on its thread (tests hold the worker
    // back with it); null for none.
    static void SetFoldStartHook(std::function<void()> hook);
    size_t ShownCount() const;
    size_t RecordCount() const;
    // The record of a row (-1 for none), and the row of a record (-1 when filtered out).
    int32_t RecordOfRow(int row) const;
    int RowOfRecord(int32_t record) const;
    // Selects the record's row and scrolls to it; false when no row shows it.
    bool SelectRecord(int32_t record);

  private:
    void SetColumns(const KindRow& kind);
    // Gives the table the folded cells kept with the records, else starts a worker that
    // makes them.
    void StartFolding();
    void OnFolded(wxThreadEvent& event);
    void OnCellClick(wxGridEvent& event);
    void OnColSort(wxGridEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    PelGrid* grid_ = nullptr;
    ItemTable* table_ = nullptr;  // owned by the grid
    const KindRow* kind_ = nullptr;  // the kind whose rows are shown; null for none
    std::shared_ptr<RecordList> records_;
    std::unique_ptr<TaskRelay> folding_;
    std::function<void()> on_filtered_;
    int tip_row_ = -1;
    int tip_col_ = -1;
};

}  // namespace harvest

#endif
