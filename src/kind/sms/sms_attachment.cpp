// Attachments of the messages database (not read yet).
#include "kind/sms/sms_attachment.h"

plist_t SmsAttachment::Query(Mbdb*, int32_t) {
    return nullptr;
}
