// Voice memos (not read yet).
#ifndef KIND_RECORDING_RECORDING_H
#define KIND_RECORDING_RECORDING_H

#include "kind/kind.h"

class Recording : public Kind {
  public:
    plist_t Query(Mbdb* manifest, int32_t flag) override;
};

#endif
