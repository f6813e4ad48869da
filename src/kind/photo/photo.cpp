// Camera roll and photo library (not read yet).
#include "kind/photo/photo.h"

plist_t Photo::Query(Mbdb*, int32_t) {
    return nullptr;
}
