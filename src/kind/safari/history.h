// Safari bookmarks and history (not read yet).
#ifndef KIND_SAFARI_HISTORY_H
#define KIND_SAFARI_HISTORY_H

#include "kind/kind.h"

class History : public Kind {
  public:
    plist_t Query(Mbdb* manifest, int32_t flag) override;
};

#endif
