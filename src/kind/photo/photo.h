// Camera roll and photo library (not read yet).
#ifndef KIND_PHOTO_PHOTO_H
#define KIND_PHOTO_PHOTO_H

#include "kind/kind.h"

class Photo : public Kind {
  public:
    plist_t Query(Mbdb* manifest, int32_t flag) override;
};

#endif
