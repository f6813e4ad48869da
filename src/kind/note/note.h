// Notes (not read yet).
#ifndef KIND_NOTE_NOTE_H
#define KIND_NOTE_NOTE_H

#include "kind/kind.h"

class Note : public Kind {
  public:
    plist_t Query(Mbdb* manifest, int32_t flag) override;
};

#endif
