// Attachments of the messages database (not read yet).
#ifndef KIND_SMS_SMS_ATTACHMENT_H
#define KIND_SMS_SMS_ATTACHMENT_H

#include "kind/kind.h"

class SmsAttachment : public Kind {
  public:
    plist_t Query(Mbdb* manifest, int32_t flag) override;
};

#endif
