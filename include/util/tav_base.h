// The common base of every data-holding class of both deliverables, with the guard
// that stops the process on use of a destroyed or corrupted object.
#ifndef UTIL_TAV_BASE_H
#define UTIL_TAV_BASE_H

#include <cstdint>

class TavBase {
  public:
    TavBase() : self(this), selfCopy(reinterpret_cast<uintptr_t>(this)) {}
    TavBase(const TavBase&) : TavBase() {}
    TavBase& operator=(const TavBase&) { return *this; }
    virtual ~TavBase() { self = nullptr; }

    // True while the object is alive and its self reference is intact.
    bool IsIntact() const {
        return selfCopy == static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self));
    }

  private:
    TavBase* self;
    uint64_t selfCopy;
};

// Returns the pointer when it names a live object; otherwise ends the process at once.
template <typename T>
inline T* GuardedAccess(T* object) {
    // The trap reads nothing of the object: a stale pointer is never followed further.
    if (object == nullptr || !static_cast<const TavBase*>(object)->IsIntact()) {
        __builtin_trap();
    }
    return object;
}

// Destroys the object through its virtual destructor and clears the pointer.
template <typename T>
inline void SafeDelete(T*& object) {
    if (object != nullptr) {
        delete object;
        object = nullptr;
    }
}

#endif
