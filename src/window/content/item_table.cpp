#include "window/content/item_table.h"

#include <algorithm>
#include <numeric>

#include "common/string_util.h"
#include "domain/item_search.h"
#include "window/content/item_cells.h"

namespace harvest {

ItemTable::ItemTable(int columns)
    : columns_(columns),
      labels_(static_cast<size_t>(columns)),
      check_attr_(new wxGridCellAttr),
      text_attr_(new wxGridCellAttr) {
    check_attr_->SetRenderer(new ItemCheckRenderer);
    check_attr_->SetReadOnly();
    text_attr_->SetRenderer(new ItemTextRenderer);
    text_attr_->SetReadOnly();
    text_attr_->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
}

ItemTable::~ItemTable() {
    check_attr_->DecRef();
    text_attr_->DecRef();
}

void ItemTable::SetRecords(const KindRow* kind, const std::shared_ptr<RecordList>& records) {
    const size_t before = rows_.size();
    kind_ = kind;
    records_ = records;
    const size_t count = records_ && kind_ != nullptr && kind_->cells != nullptr
                             ? records_->Size()
                             : 0;
    sorted_.clear();
    folded_.reset();
    folds_coming_ = false;
    wanted_.clear();
    shown_.clear();
    ticks_.assign(count, false);
    rows_.resize(count);
    std::iota(rows_.begin(), rows_.end(), 0);
    cached_record_ = -1;
    NotifyRows(before);
}

void ItemTable::Clear() {
    SetRecords(nullptr, nullptr);
}

int32_t ItemTable::RecordOfRow(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[static_cast<size_t>(row)]
                                                                : -1;
}

int ItemTable::RowOfRecord(int32_t record) const {
    const auto it = std::find(rows_.begin(), rows_.end(), record);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

const std::vector<wxString>& ItemTable::CellsOf(int32_t record) {
    if (record != cached_record_) {
        cached_cells_ = kind_->cells(records_->At(static_cast<size_t>(record)));
        cached_record_ = record;
    }
    return cached_cells_;
}

wxString ItemTable::CellText(int row, int col) {
    const int32_t record = RecordOfRow(row);
    if (record < 0 || col < 0 || !records_) {
        return wxString();
    }
    const std::vector<wxString>& cells = CellsOf(record);
    return static_cast<size_t>(col) < cells.size()
               ? StringUtil::ShownText(cells[static_cast<size_t>(col)])
               : wxString();
}

bool ItemTable::IsTicked(int row) const {
    const int32_t record = RecordOfRow(row);
    return record >= 0 && ticks_[static_cast<size_t>(record)];
}

void ItemTable::ToggleRow(int row) {
    const int32_t record = RecordOfRow(row);
    if (record >= 0) {
        ticks_[static_cast<size_t>(record)] = !ticks_[static_cast<size_t>(record)];
    }
}

void ItemTable::TickShown(bool ticked) {
    for (int32_t record : rows_) {
        if (record >= 0) {
            ticks_[static_cast<size_t>(record)] = ticked;
        }
    }
}

void ItemTable::SetTicked(const std::vector<int32_t>& records) {
    for (int32_t record : records) {
        if (record >= 0 && static_cast<size_t>(record) < ticks_.size()) {
            ticks_[static_cast<size_t>(record)] = true;
        }
    }
}

void ItemTable::CollectTicked(std::vector<int32_t>* records) const {
    if (records == nullptr) {
        return;
    }
    for (size_t i = 0; i < ticks_.size(); ++i) {
        if (ticks_[i]) {
            records->push_back(static_cast<int32_t>(i));
        }
    }
}

void ItemTable::Sort(int col, bool ascending, SortBy by, const Collator& collator) {
    const size_t count = ticks_.size();
    if (count == 0 || col < 0) {
        return;
    }
    sorted_.resize(count);
    std::iota(sorted_.begin(), sorted_.end(), 0);
    const size_t column = static_cast<size_t>(col);
    const auto cell = [&](size_t record) -> wxString {
        const std::vector<wxString> cells = kind_->cells(records_->At(record));
        return column < cells.size() ? cells[column] : wxString();
    };
    // Keys are made once per record; equal keys keep the record order, either way.
    if (by == SortBy::kText) {
        std::vector<std::string> keys(count);
        for (size_t i = 0; i < count; ++i) {
            keys[i] = collator.Key(cell(i));
        }
        std::stable_sort(sorted_.begin(), sorted_.end(), [&](int32_t a, int32_t b) {
            const int order = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
            return ascending ? order < 0 : order > 0;
        });
    } else {
        std::vector<double> keys(count);
        for (size_t i = 0; i < count; ++i) {
            keys[i] = SortValue(cell(i), by);
        }
        std::stable_sort(sorted_.begin(), sorted_.end(), [&](int32_t a, int32_t b) {
            const double x = keys[static_cast<size_t>(a)];
            const double y = keys[static_cast<size_t>(b)];
            return ascending ? x < y : x > y;
        });
    }
    const size_t before = rows_.size();
    ShowRows(sorted_);
    NotifyRows(before);
}

void ItemTable::Filter(const wxString& text) {
    wanted_ = FoldForMatch(text);
    ApplyFilter();
}

void ItemTable::FoldsComing() {
    if (!folded_) {
        folds_coming_ = true;
    }
}

bool ItemTable::SetFolded(std::shared_ptr<const FoldedTexts> folded) {
    folds_coming_ = false;
    folded_ = folded && folded->texts.size() == ticks_.size() ? std::move(folded) : nullptr;
    return ApplyFilter();
}

void ItemTable::DropFolds() {
    folded_.reset();
    // The rows keep the last filter until it is applied again with the new folds.
    shown_.clear();
}

bool ItemTable::ApplyFilter() {
    if (wanted_ == shown_) {
        return false;
    }
    if (!wanted_.empty() && !folded_) {
        if (folds_coming_) {
            // Typed before the folded cells are ready: the rows follow when they come.
            return false;
        }
        folded_ = kind_ != nullptr && records_ ? FoldCells(*kind_, *records_)
                                               : std::make_shared<const FoldedTexts>();
    }
    // A longer text that holds the last one narrows the rows shown; any other starts over.
    const bool narrows = !shown_.empty() && wanted_.find(shown_) != std::string::npos;
    shown_ = wanted_;
    const size_t before = rows_.size();
    if (narrows) {
        const std::vector<int32_t> shown = rows_;
        ShowRows(shown);
    } else if (!sorted_.empty()) {
        ShowRows(sorted_);
    } else {
        std::vector<int32_t> order(ticks_.size());
        std::iota(order.begin(), order.end(), 0);
        ShowRows(order);
    }
    NotifyRows(before);
    return true;
}

void ItemTable::ShowRows(const std::vector<int32_t>& order) {
    rows_.clear();
    if (shown_.empty() || !folded_) {
        rows_ = order;
        return;
    }
    const std::vector<std::string>& texts = folded_->texts;
    for (int32_t record : order) {
        if (record >= 0 && texts[static_cast<size_t>(record)].find(shown_) != std::string::npos) {
            rows_.push_back(record);
        }
    }
}

void ItemTable::NotifyRows(size_t before) {
    cached_record_ = -1;
    wxGrid* grid = GetView();
    if (grid == nullptr) {
        return;
    }
    const size_t after = rows_.size();
    if (after < before) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(after),
                                   static_cast<int>(before - after));
        grid->ProcessTableMessage(message);
    } else if (after > before) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED,
                                   static_cast<int>(after - before));
        grid->ProcessTableMessage(message);
    }
    grid->ForceRefresh();
}

bool ItemTable::AppendRows(size_t count) {
    const size_t before = rows_.size();
    rows_.insert(rows_.end(), count, -1);
    NotifyRows(before);
    return true;
}

bool ItemTable::DeleteRows(size_t pos, size_t count) {
    const size_t before = rows_.size();
    if (pos >= before) {
        return false;
    }
    count = std::min(count, before - pos);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos),
                rows_.begin() + static_cast<std::ptrdiff_t>(pos + count));
    if (rows_.empty()) {
        // Deleting every row is how the grid is emptied: the records go with them.
        kind_ = nullptr;
        records_.reset();
        ticks_.clear();
        sorted_.clear();
        folded_.reset();
        folds_coming_ = false;
        wanted_.clear();
        shown_.clear();
    }
    NotifyRows(before);
    return true;
}

wxString ItemTable::GetColLabelValue(int col) {
    return col >= 0 && col < columns_ ? labels_[static_cast<size_t>(col)] : wxString();
}

void ItemTable::SetColLabelValue(int col, const wxString& label) {
    if (col >= 0 && col < columns_) {
        labels_[static_cast<size_t>(col)] = label;
    }
}

wxGridCellAttr* ItemTable::GetAttr(int /*row*/, int col, wxGridCellAttr::wxAttrKind /*kind*/) {
    wxGridCellAttr* attr = col == 0 ? check_attr_ : text_attr_;
    attr->IncRef();
    return attr;
}

}  // namespace harvest
