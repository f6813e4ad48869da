// Calendar items and reminders as one iCalendar object (an .ics file), the form calendar
// programs import.
#ifndef DOMAIN_ICALENDAR_WRITER_H
#define DOMAIN_ICALENDAR_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "domain/kind_obj.h"

namespace harvest {

struct ICalendarOptions {
    // What tells this backup from others and stays the same from run to run (its serial
    // number and folder name, say): every UID is derived from it and the item's own data.
    std::string uidSeed;
    // DTSTAMP of every component, in Unix seconds; negative: the time of writing.
    int64_t stampUnix = -1;
};

// A VCALENDAR with one VEVENT per calendar item and one VTODO per reminder (null entries
// are left out), as UTF-8 with CRLF line ends, folded and escaped.
//
// Times are written as the records hold them. The records give local times of this machine
// ("YYYY-MM-DD hh:mm:ss"), plus the item's time zone name in `area`:
// - all-day items are dates (VALUE=DATE); their DTEND is the day after the last day, as the
//   format counts it (an end at midnight is already that day);
// - an item with a time zone is a moment: its local time is turned back into it with this
//   machine's zone rules and written in UTC;
// - an item without one (a floating item, and the reminders of the newer stores) is written
//   as a floating time, the wall-clock time the program shows;
// - a date the records do not hold, or one that is no such text, is left out.
// A reminder's date is its DUE, its status COMPLETED or NEEDS-ACTION. A UID is a hash of
// `uidSeed` and the item's own texts and times, so the same backup gives the same UIDs on
// every run; items that are alike in all of these get "-2", "-3", ... in their order.
std::string ICalendarText(const std::vector<const Calendar*>& events,
                          const std::vector<const Calendar*>& reminders,
                          const ICalendarOptions& options);

}  // namespace harvest

#endif
