#include "common/orb_subject.h"

void OrbSubject::Attach(OrbObserver* observer) {
    if (observer != nullptr) {
        observers_.push_back(observer);
    }
}

void OrbSubject::Notify(intptr_t value) {
    // An observer may attach another while being notified; index, so that nothing dangles.
    for (std::size_t i = 0; i < observers_.size(); ++i) {
        observers_[i]->Update(this, value);
    }
}
