// The call log, with names put to numbers from the address book: the call database of
// older device software or the call records store of newer software, whichever the backup
// holds (the newer when it holds both).
#ifndef KIND_CALL_CALL_HISTORY_H
#define KIND_CALL_CALL_HISTORY_H

#include <cstddef>

#include "kind/kind.h"

class Contact;

class CallHistory : public Kind {
  public:
    // Every call in row order; null when there is none.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of calls, counted once (the sources as for Query) while the backup has any;
    // every Query reads its sources again.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;
    // The address book that names the callers (not owned).
    void SetContactKind(Contact* contacts) { contactKind = contacts; }

  private:
    // Reads the calls (the newer store where the backup holds one) into `array` when not
    // null, naming the callers; gives the number of calls.
    size_t Read(Manifest* source, plist_t array);

    // The number of calls, once a read found any.
    size_t counted = 0;
    Contact* contactKind = nullptr;
};

#endif
