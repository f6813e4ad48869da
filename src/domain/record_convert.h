// The conversion of each kind's result tree (an array of dictionaries made by the reader)
// into the program's records: one function per record type, named in the kind table.
#ifndef DOMAIN_RECORD_CONVERT_H
#define DOMAIN_RECORD_CONVERT_H

#include <plist/plist.h>

#include "domain/kind_obj.h"

namespace harvest {

// Each appends one record per dictionary of `tree` to `list`; other nodes are left out,
// and a missing or mistyped field leaves its member empty.
void ConvertCalls(RecordList& list, plist_t tree);
void ConvertContacts(RecordList& list, plist_t tree);
void ConvertThreads(RecordList& list, plist_t tree);
void ConvertNotes(RecordList& list, plist_t tree);
void ConvertSafari(RecordList& list, plist_t tree);
// Calendar items and reminders.
void ConvertCalendar(RecordList& list, plist_t tree);
void ConvertVoiceMemos(RecordList& list, plist_t tree);
// Attachments, camera roll and photo library.
void ConvertPhotos(RecordList& list, plist_t tree);

}  // namespace harvest

#endif
