// The observer half of the pair through which the two screens of the main frame tell each
// other that one hands over to the other. Calls are synchronous, on the window thread.
#ifndef COMMON_ORB_OBSERVER_H
#define COMMON_ORB_OBSERVER_H

#include <cstdint>

class OrbSubject;

class OrbObserver {
  public:
    virtual ~OrbObserver() = default;
    // Called by `subject` when it notifies; `value` is as wide as a pointer.
    virtual void Update(OrbSubject* subject, intptr_t value) = 0;
};

#endif
