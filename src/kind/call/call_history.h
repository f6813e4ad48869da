// The call log, with names put to numbers from the address book: the call database of
// older device software or the call records store of newer software, whichever the backup
// holds (the newer when it holds both).
#ifndef KIND_CALL_CALL_HISTORY_H
#define KIND_CALL_CALL_HISTORY_H

#include <memory>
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
    // Every call in row order; null when there is none.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of calls, read once as for Query.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;
    // The address book that names the callers (not owned).
    void SetContactKind(Contact* contacts) { contactKind = contacts; }

  private:
    void Load(Manifest* source);
    bool ReadCallRecords(Manifest* source);
    bool ReadCallDatabase(Manifest* source);
    void NameCallers(Manifest* source);

    std::vector<std::unique_ptr<Call>> calls;
    Contact* contactKind = nullptr;
};

#endif
