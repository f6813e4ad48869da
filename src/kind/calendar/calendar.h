// Calendar items and reminders: every item of the calendar database, split into the items of
// ordinary calendars and those of the birthday and task calendars. Where the backup holds
// the reminder stores of newer device software, their reminders take the place of the
// calendar database's task items.
#ifndef KIND_CALENDAR_CALENDAR_H
#define KIND_CALENDAR_CALENDAR_H

#include <memory>
#include <string>
#include <vector>

#include "kind/kind.h"

class CalendarItem : public TavBase {
  public:
    std::string title;
    int32_t type = 0;  // 1 for an ordinary calendar, 0 for a birthday or task calendar
    std::string location;
    std::string description;
    std::string url;
    std::string startDate;
    std::string endDate;
    std::string area;
    std::string allDay;
    std::string status;
};

class Calendar : public Kind {
  public:
    // The items whose type equals the flag (1 ordinary, 0 special), in row order; an empty
    // array when there are items but none of that type; null when there are no items.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of items of that type, read once as for Query.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;

  private:
    void ReadDatabase(Manifest* source);
    void ReadCalendarItems(BackupDatabase& db, bool reminderStores);
    bool ReadReminderStores(Manifest* source);

    std::vector<std::unique_ptr<CalendarItem>> items;
};

#endif
