// Safari bookmarks and history (not read yet).
#include "kind/safari/history.h"

plist_t History::Query(Mbdb*, int32_t) {
    return nullptr;
}
