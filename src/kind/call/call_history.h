// The call log, with names put to numbers from the address book.
#ifndef KIND_CALL_CALL_HISTORY_H
#define KIND_CALL_CALL_HISTORY_H

#include <string>
#include <vector>

#include "kind/kind.h"

class Contact;

class Call : public TavBase {
  public:
    std::string name;
    std::string address;
    std::string date;
    std::string type;
    std::string duration;
    std::string countryCode;
    std::string networkCode;
};

class CallHistory : public Kind {
  public:
    ~CallHistory() override;

    // Every call in row order; null when there is none.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The address book that names the callers (not owned).
    void SetContactKind(Contact* contacts) { contactKind = contacts; }

  private:
    std::vector<Call*> calls;
    Manifest* manifest = nullptr;
    Contact* contactKind = nullptr;
};

#endif
