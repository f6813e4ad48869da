// Calendar items and reminders: every item of the calendar database, split into the items of
// ordinary calendars and those of the birthday and task calendars. Where the backup holds
// the reminder stores of newer device software, their reminders take the place of the
// calendar database's task items.
#ifndef KIND_CALENDAR_CALENDAR_H
#define KIND_CALENDAR_CALENDAR_H

#include <cstdint>
#include <vector>

#include "kind/common/text_table.h"

#include "kind/kind.h"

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
    // The reminders of the stores of newer device software; false when the backup holds no
    // store with a reminder table.
    bool ReadReminderStores(Manifest* source, TextTable& reminders,
                            std::vector<uint8_t>& reminderFlags);

    // Every item read, in row order: its texts, and its type and flags.
    TextTable items{7};
    std::vector<uint8_t> flags;
};

#endif
