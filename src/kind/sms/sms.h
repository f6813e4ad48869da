// Message threads of the messages database (not read yet).
#ifndef KIND_SMS_SMS_H
#define KIND_SMS_SMS_H

#include "kind/kind.h"

class Contact;

class Sms : public Kind {
  public:
    plist_t Query(Mbdb* manifest, int32_t flag) override;
    // The address book that puts names to the numbers of the threads (not owned).
    void SetContactKind(Contact* contacts) { contactKind = contacts; }

  private:
    Contact* contactKind = nullptr;
};

#endif
