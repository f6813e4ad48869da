// The texts that the kind table names for each record type: the cells of its list row,
// the rows of its recovery page and, for a media record, its backed-up file.
#ifndef DOMAIN_KIND_TEXTS_H
#define DOMAIN_KIND_TEXTS_H

#include <string>
#include <vector>

#include <wx/string.h>

#include "domain/kind_table.h"

namespace harvest {

// The UTF-8 bytes of a record's text. Not through utf8_str(): that fills a conversion cache
// inside the string, and the window thread may be converting the same text to draw it.
std::string Utf8(const wxString& text);

// The text shown for a value that the reader gives as an English word ("Outgoing",
// "Uncompleted", "bookmark", "YES", why a backup cannot be read): its translation in the
// interface language, on any thread. Any other value (a name, a date) is shown as it is.
wxString ValueText(const wxString& value);
// A contact's label as shown in the grids and pages: the address book's built-in labels
// ("Mobile", "Home", "HomeFAX", ...) in the interface language, on any thread; a label the
// user made stays as it is.
wxString ContactLabelText(const wxString& label);
// The first phone number and the first e-mail address of a contact: the first value the
// address book calls one, or, where it does not say, the first whose shape is one (phone
// characters; an "@"). Null when there is none.
const LabeledValue* FirstPhone(const Contact& contact);
const LabeledValue* FirstEmail(const Contact& contact);
// Whether a contact's value is a phone number, by what the address book says, else by its
// shape.
bool IsPhoneValue(const LabeledValue& value);

// The word of a message's direction, translated the same way: "Sent" or "Received".
wxString DirectionText(uint64_t messageType);

// The title a column shows, translated (call it on the window thread). A column of local
// times carries the time zone's abbreviation: "Date Time (CET/CEST)".
wxString ColumnTitle(const char* title);
// Whether a column (by its English title) holds dates in local time.
bool IsLocalTimeColumn(const char* title);

// List cells; empty for a record of another type.
std::vector<wxString> CallCells(const TavBase* record);
std::vector<wxString> ContactCells(const TavBase* record);
std::vector<wxString> ThreadCells(const TavBase* record);
std::vector<wxString> NoteCells(const TavBase* record);
std::vector<wxString> SafariCells(const TavBase* record);
std::vector<wxString> CalendarCells(const TavBase* record);
std::vector<wxString> ReminderCells(const TavBase* record);
std::vector<wxString> VoiceMemoCells(const TavBase* record);

// Page rows of the `id`th checked item; false for a record of another type.
bool CallRows(ExportTable& table, const TavBase* record, int id);
bool ContactRows(ExportTable& table, const TavBase* record, int id);
bool ThreadRows(ExportTable& table, const TavBase* record, int id);
bool NoteRows(ExportTable& table, const TavBase* record, int id);
bool SafariRows(ExportTable& table, const TavBase* record, int id);
bool CalendarRows(ExportTable& table, const TavBase* record, int id);
bool ReminderRows(ExportTable& table, const TavBase* record, int id);

// The backed-up file of a voice memo or a picture; false for a record of another type.
bool VoiceMemoFile(const TavBase* record, MediaFile* file);
bool PhotoFile(const TavBase* record, MediaFile* file);

}  // namespace harvest

#endif
