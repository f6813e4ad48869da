// The search across every kind of an open backup: the items one of whose texts holds the
// words (case and accents aside), kind by kind in the order of the kind tree.
#ifndef DOMAIN_ITEM_SEARCH_H
#define DOMAIN_ITEM_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "domain/kind_obj.h"

namespace harvest {

struct KindRow;

// The translations that cells are made with now (FoldedTexts::tag); on any thread.
std::string CellsTag();
// The folded cells of every record of the list, as the kind's list shows them; on any
// thread. Null when `cancelled` (asked between records) says to stop.
std::shared_ptr<FoldedTexts> FoldCells(const KindRow& kind, const RecordList& records,
                                       const std::function<bool()>& cancelled = nullptr);
// The folded cells kept with the list when they fit it: made for each of its records with
// the translations of now; else null. Window thread.
std::shared_ptr<const FoldedTexts> KeptFolds(const RecordList& records);

// One item found: its kind, its position in the kind's records and the text that holds
// the words (a bounded prefix).
struct SearchHit {
    uint32_t kind;
    int32_t record;
    wxString text;
};

// The items of the device's read kinds that match `text`, at most `limit` of them; an
// empty text finds nothing. A list kind is matched on its cells, a conversation also on
// its messages, a picture kind on its file names. The folded cells a list keeps are used
// where they fit. Window thread.
std::vector<SearchHit> SearchKinds(const Device& device, const wxString& text, size_t limit);

}  // namespace harvest

#endif
