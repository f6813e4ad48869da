// The rows of an item list as a virtual table of the grid: it holds no cell, only the
// order of the records shown (sorted by a column, narrowed by a filter) and one tick bit
// per record; a cell's text is made from its record when the grid paints it. The ticks
// belong to the records, so sorting and filtering keep them.
#ifndef WINDOW_CONTENT_ITEM_TABLE_H
#define WINDOW_CONTENT_ITEM_TABLE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/grid.h>

#include "domain/item_order.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"

namespace harvest {

class ItemTable : public wxGridTableBase {
  public:
    // A table of `columns` columns and no rows.
    explicit ItemTable(int columns);
    ~ItemTable() override;

    // Shows every record of the kind, in record order, unfiltered and unticked.
    void SetRecords(const KindRow* kind, const std::shared_ptr<RecordList>& records);
    // Drops the records.
    void Clear();

    // The record of a row; -1 for a row without one.
    int32_t RecordOfRow(int row) const;
    // The row of a record; -1 when the filter hides it.
    int RowOfRecord(int32_t record) const;
    size_t RecordCount() const { return ticks_.size(); }
    // The text of a cell as screens show it (a bounded prefix of a long one).
    wxString CellText(int row, int col);

    bool IsTicked(int row) const;
    void ToggleRow(int row);
    // Ticks or unticks the rows shown.
    void TickShown(bool ticked);
    // Ticks the records at the positions; others keep their ticks.
    void SetTicked(const std::vector<int32_t>& records);
    // Appends the positions of the ticked records, ascending.
    void CollectTicked(std::vector<int32_t>* records) const;

    // Orders the rows by a column; the filter stays.
    void Sort(int col, bool ascending, SortBy by, const Collator& collator);
    // Shows only the records one of whose cells holds the text, without regard to case
    // and accents; an empty text shows every record. The records' folded cells are needed
    // for that: while they are coming (FoldsComing) the text waits for them and the rows
    // stay; without them and none coming, they are made here.
    void Filter(const wxString& text);
    // The folded cells are being made elsewhere and come through SetFolded.
    void FoldsComing();
    // The folded cells of the records; others (of another length, or null) are dropped and
    // are made here when a filter needs them. A filter that waited is applied: true then.
    bool SetFolded(std::shared_ptr<const FoldedTexts> folded);
    // Drops the folded cells (made with the translations of another language); the next
    // folds apply the filter again.
    void DropFolds();

    int GetNumberRows() override { return static_cast<int>(rows_.size()); }
    int GetNumberCols() override { return columns_; }
    wxString GetValue(int row, int col) override { return CellText(row, col); }
    void SetValue(int, int, const wxString&) override {}
    bool IsEmptyCell(int row, int col) override { return CellText(row, col).empty(); }
    // Rows without records, which show nothing.
    bool AppendRows(size_t count) override;
    bool DeleteRows(size_t pos, size_t count) override;
    wxString GetColLabelValue(int col) override;
    void SetColLabelValue(int col, const wxString& label) override;
    bool CanHaveAttributes() override { return true; }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

  private:
    // Puts the rows of the records in `order` that pass the filter on screen.
    void ShowRows(const std::vector<int32_t>& order);
    // Narrows the rows to the wanted filter when the folded cells allow; true when done.
    bool ApplyFilter();
    // The cells of a record, made once for the row that was asked last.
    const std::vector<wxString>& CellsOf(int32_t record);
    // Tells the grid how the row count changed.
    void NotifyRows(size_t before);

    int columns_;
    const KindRow* kind_ = nullptr;
    std::shared_ptr<RecordList> records_;
    std::vector<int32_t> sorted_;  // every record in the sort order; empty for record order
    std::vector<int32_t> rows_;    // the record of each row, -1 for none
    std::vector<bool> ticks_;      // one per record
    std::shared_ptr<const FoldedTexts> folded_;  // each record's cells folded
    bool folds_coming_ = false;
    std::string wanted_;  // the folded filter text typed
    std::string shown_;   // the folded filter text the rows follow
    std::vector<wxString> labels_;
    int32_t cached_record_ = -1;
    std::vector<wxString> cached_cells_;
    wxGridCellAttr* check_attr_;
    wxGridCellAttr* text_attr_;
};

}  // namespace harvest

#endif
