// Calendar items and reminders (not read yet).
#include "kind/calendar/calendar.h"

plist_t Calendar::Query(Mbdb*, int32_t) {
    return nullptr;
}
