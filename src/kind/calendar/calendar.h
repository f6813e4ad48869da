// Calendar items and reminders (not read yet).
#ifndef KIND_CALENDAR_CALENDAR_H
#define KIND_CALENDAR_CALENDAR_H

#include "kind/kind.h"

class Calendar : public Kind {
  public:
    plist_t Query(Mbdb* manifest, int32_t flag) override;
};

#endif
