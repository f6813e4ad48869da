// Notes (not read yet).
#include "kind/note/note.h"

plist_t Note::Query(Mbdb*, int32_t) {
    return nullptr;
}
