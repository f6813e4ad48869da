// Voice memos (not read yet).
#include "kind/recording/recording.h"

plist_t Recording::Query(Mbdb*, int32_t) {
    return nullptr;
}
