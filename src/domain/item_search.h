// The search across every kind of an open backup: the items one of whose texts holds the
// words (case and accents aside), kind by kind in the order of the kind tree.
#ifndef DOMAIN_ITEM_SEARCH_H
#define DOMAIN_ITEM_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "domain/kind_obj.h"

namespace harvest {

// One item found: its kind, its position in the kind's records and the text that holds
// the words (a bounded prefix).
struct SearchHit {
    uint32_t kind;
    int32_t record;
    wxString text;
};

// The items of the device's read kinds that match `text`, at most `limit` of them; an
// empty text finds nothing. A list kind is matched on its cells, a conversation also on
// its messages, a picture kind on its file names.
std::vector<SearchHit> SearchKinds(const Device& device, const wxString& text, size_t limit);

}  // namespace harvest

#endif
