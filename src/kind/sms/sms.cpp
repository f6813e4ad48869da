// Message threads of the messages database (not read yet).
#include "kind/sms/sms.h"

plist_t Sms::Query(Mbdb*, int32_t) {
    return nullptr;
}
