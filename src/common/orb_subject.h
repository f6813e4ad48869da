// The subject half of the observer pair: notifies its observers in the order they were
// attached. It does not own them.
#ifndef COMMON_ORB_SUBJECT_H
#define COMMON_ORB_SUBJECT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/orb_observer.h"

class OrbSubject {
  public:
    virtual ~OrbSubject() = default;
    // Appends the observer; one attached twice is notified twice.
    void Attach(OrbObserver* observer);
    // Calls Update(this, value) on every attached observer, in order, before it returns.
    virtual void Notify(intptr_t value);

  private:
    std::vector<OrbObserver*> observers_;
};

#endif
