// The item area of the kind screen: one view per presentation (list, thumbnails,
// conversation), each showing the records of one kind with a check mark per item.
#ifndef WINDOW_CONTENT_ITEM_VIEW_H
#define WINDOW_CONTENT_ITEM_VIEW_H

#include <cstdint>
#include <memory>
#include <vector>

#include "domain/kind_obj.h"
#include "domain/kind_table.h"

class PelGrid;

namespace harvest {

class ListView;

// What a view asks of the screen that holds it.
class ItemViewHost {
  public:
    virtual ~ItemViewHost() = default;
    // One more background job of the view (Back is disabled until it ends), and its end.
    virtual void BeginViewJob() = 0;
    virtual void EndViewJob() = 0;
};

class ItemView {
  public:
    virtual ~ItemView() = default;

    // Shows or hides the view's windows.
    virtual void Show(bool show) = 0;
    // Shows the records of `kind`, every item unchecked.
    virtual void Fill(const KindRow& kind, const std::shared_ptr<RecordList>& records) = 0;
    // Checks or unchecks every item of the kind, also those whose rows are still coming.
    virtual void CheckAll(bool checked) = 0;
    // Checks the items at `indices` (positions in the records shown), also those whose rows
    // are still coming; others keep their marks.
    virtual void SetChecked(const std::vector<int32_t>& indices) = 0;
    // Appends the positions of the checked items, in ascending order.
    virtual void CollectChecked(std::vector<int32_t>* indices) const = 0;
    // Column titles in the current language.
    virtual void Relabel() = 0;
    // Drops the rows shown (the screen goes back to the backup list).
    virtual void Clear() = 0;
    // The grid that holds the items.
    virtual PelGrid* GetGrid() const = 0;
    // The list of rows that a filter narrows and a search opens items in; null for a view
    // without one.
    virtual ListView* GetListView() { return nullptr; }
};

}  // namespace harvest

#endif
