#include "domain/kind_table.h"

#include <algorithm>
#include <array>

#include <wx/intl.h>

#include "domain/kind_texts.h"
#include "domain/record_convert.h"

namespace harvest {

namespace {

// The English texts are also the catalog keys of their translations.
const PageRecovery kCallPage{
    "/Call History.html",
    "Call History",
    {wxTRANSLATE("Name"), wxTRANSLATE("Phone Number"), wxTRANSLATE("Date Time"),
     wxTRANSLATE("Type"), wxTRANSLATE("Duration")},
    CallRows};

// The titles follow the order in which ContactRows fills its cells. This page spells out the phone
// numbers and other labelled values that the list only hints at in its "Others" column.
const PageRecovery kContactPage{
    "/Contacts.html",
    "Contacts",
    {wxTRANSLATE("Name"), wxTRANSLATE("Phone Numbers"), wxTRANSLATE("E-mail and Addresses"),
     wxTRANSLATE("Organization"), wxTRANSLATE("Department"), wxTRANSLATE("Job Title"),
     wxTRANSLATE("Nick Name"), wxTRANSLATE("Birthday"), wxTRANSLATE("Note"),
     wxTRANSLATE("Create Date")},
    ContactRows};

// One record can give many rows here, since ThreadRows writes one per message and repeats the
// thread's name and number in each.
const PageRecovery kMessagePage{
    "/Messages.html",
    "Messages",
    {wxTRANSLATE("Name"), wxTRANSLATE("Phone Number"), wxTRANSLATE("Date Time"),
     wxTRANSLATE("Type"), wxTRANSLATE("Sender"), wxTRANSLATE("Text")},
    ThreadRows};

// The "Date Time" title is more than a label: IsLocalTimeColumn compares the English titles, so a
// date column renamed in a page or list loses its time zone note unless that list is changed too.
const PageRecovery kNotePage{
    "/Notes.html",
    "Notes",
    {wxTRANSLATE("Date Time"), wxTRANSLATE("Title"), wxTRANSLATE("Contents")},
    NoteRows};

// The final 2 is the link column, counted from 0: the URL. The visit date and count appear only on
// the page, not in the list. Inserting a column before the URL means moving this number as well.
const PageRecovery kSafariPage{"/Safari.html",
                               "Safari",
                               {wxTRANSLATE("Title"), wxTRANSLATE("Type"), wxTRANSLATE("URL"),
                                wxTRANSLATE("Visit Date"), wxTRANSLATE("Visit Count")},
                               SafariRows,
                               2};

// Column 3, counted from 0, is the URL and is shown as a link.
const PageRecovery kCalendarPage{
    "/Calendar.html",
    "Calendar",
    {wxTRANSLATE("Title"), wxTRANSLATE("Location"), wxTRANSLATE("Description"), wxTRANSLATE("URL"),
     wxTRANSLATE("Start Date Time"), wxTRANSLATE("End Date Time"), wxTRANSLATE("Area"),
     wxTRANSLATE("All Day")},
    CalendarRows,
    3};

// Built from the same record type as the calendar page, but with the status in place of the URL,
// end and all-day columns. No link column is given, so the default of -1 holds.
const PageRecovery kReminderPage{
    "/Reminders.html",
    "Reminders",
    {wxTRANSLATE("Title"), wxTRANSLATE("Location"), wxTRANSLATE("Description"),
     wxTRANSLATE("Status"), wxTRANSLATE("Start Date Time"), wxTRANSLATE("Area")},
    ReminderRows};

// One row per kind code, in code order; `position` is the place in the scan's order.
struct Entry {
    // Differs from the row's index: the contacts row has position 5, so notes, Safari, calendar
    // and reminders, with 1 to 4, are scanned before it.
    int position;
    KindRow row;
};

const std::array<Entry, kKindCount>& Entries() {
    static const std::array<Entry, kKindCount> entries = {{
        {0,
         {kKindCallHistory,
          wxTRANSLATE("Call History"),
          "image/content/call-history.png",
          Presentation::kList,
          ConvertCalls,
          {{wxTRANSLATE("Name"), 140},
           {wxTRANSLATE("Phone Number"), 150},
           {wxTRANSLATE("Date Time"), 130, false, SortBy::kDate},
           {wxTRANSLATE("Type"), 100},
           {wxTRANSLATE("Duration"), 102, false, SortBy::kNumber}},
          CallCells,
          &kCallPage,
          nullptr}},
        {5,
         {kKindContacts,
          wxTRANSLATE("Contacts"),
          "image/content/contacts.png",
          Presentation::kList,
          ConvertContacts,
          {{wxTRANSLATE("Name"), 140},
           {wxTRANSLATE("Phone Number"), 170},
           {wxTRANSLATE("E-mail"), 200},
           {wxTRANSLATE("Organization"), 110},
           {wxTRANSLATE("Department"), 100},
           {wxTRANSLATE("Job Title"), 100},
           {wxTRANSLATE("Nick Name"), 90},
           {wxTRANSLATE("Birthday"), 90, false, SortBy::kDate},
           {wxTRANSLATE("Create Date"), 140, false, SortBy::kDate},
           {wxTRANSLATE("Note"), 160}},
          ContactCells,
          &kContactPage,
          nullptr}},
        {6,
         {kKindMessages,
          wxTRANSLATE("Messages"),
          "image/content/messages.png",
          Presentation::kConversation,
          ConvertThreads,
          {{wxTRANSLATE("Name"), 140}, {wxTRANSLATE("Phone Number"), 140, true}},
          ThreadCells,
          &kMessagePage,
          nullptr}},
        {7,
         {kKindAttachments,
          wxTRANSLATE("SMS Attachments"),
          "image/content/message_attachment.png",
          Presentation::kThumbnails,
          ConvertPhotos,
          {},
          nullptr,
          nullptr,
          PhotoFile}},
        {1,
         {kKindNotes,
          wxTRANSLATE("Notes"),
          "image/content/notes.png",
          Presentation::kList,
          ConvertNotes,
          {{wxTRANSLATE("Date Time"), 144, false, SortBy::kDate},
           {wxTRANSLATE("Title"), 200},
           {wxTRANSLATE("Contents"), 344, true}},
          NoteCells,
          &kNotePage,
          nullptr}},
        {2,
         {kKindSafari,
          wxTRANSLATE("Safari"),
          "image/content/safari.png",
          Presentation::kList,
          ConvertSafari,
          {{wxTRANSLATE("Title"), 260}, {wxTRANSLATE("Type"), 80}, {wxTRANSLATE("URL"), 344, true}},
          SafariCells,
          &kSafariPage,
          nullptr}},
        {3,
         {kKindCalendar,
          wxTRANSLATE("Calendar"),
          "image/content/calendar.png",
          Presentation::kList,
          ConvertCalendar,
          {{wxTRANSLATE("Title"), 140},
           {wxTRANSLATE("Location"), 100},
           {wxTRANSLATE("Description"), 130},
           {wxTRANSLATE("URL"), 150},
           {wxTRANSLATE("Start Date Time"), 140, false, SortBy::kDate},
           {wxTRANSLATE("End Date Time"), 140, false, SortBy::kDate},
           {wxTRANSLATE("Area"), 102},
           {wxTRANSLATE("All Day"), 102}},
          CalendarCells,
          &kCalendarPage,
          nullptr}},
        {4,
         {kKindReminders,
          wxTRANSLATE("Reminders"),
          "image/content/reminders.png",
          Presentation::kList,
          ConvertCalendar,
          {{wxTRANSLATE("Title"), 140},
           {wxTRANSLATE("Location"), 100},
           {wxTRANSLATE("Description"), 130},
           {wxTRANSLATE("Status"), 102},
           {wxTRANSLATE("Start Date Time"), 140, false, SortBy::kDate},
           {wxTRANSLATE("Area"), 102}},
          ReminderCells,
          &kReminderPage,
          nullptr}},
        {8,
         {kKindVoiceMemos,
          wxTRANSLATE("Voice Memos"),
          "image/content/voice-memos.png",
          Presentation::kList,
          ConvertVoiceMemos,
          {{wxTRANSLATE("Name"), 380, true},
           {wxTRANSLATE("Date Time"), 150, false, SortBy::kDate},
           {wxTRANSLATE("Duration"), 130, false, SortBy::kNumber},
           {wxTRANSLATE("Size"), 100, false, SortBy::kNumber}},
          VoiceMemoCells,
          nullptr,
          VoiceMemoFile}},
        {9,
         {kKindCameraRoll,
          wxTRANSLATE("Camera Roll"),
          "image/content/camera-roll.png",
          Presentation::kThumbnails,
          ConvertPhotos,
          {},
          nullptr,
          nullptr,
          PhotoFile}},
        {10,
         {kKindPhotos,
          wxTRANSLATE("Photos"),
          "image/content/photos.png",
          Presentation::kThumbnails,
          ConvertPhotos,
          {},
          nullptr,
          nullptr,
          PhotoFile}},
    }};
    return entries;
}

}  // namespace

const KindRow* FindKind(uint32_t code) {
    if (code >= kKindCount) {
        return nullptr;
    }
    const KindRow& row = Entries()[code].row;
    // The comparison catches a row that stands at the wrong index or was left zero-filled: its
    // code differs from the one asked for, and the caller gets null instead of another kind's row.
    return row.code == code ? &row : nullptr;
}

const std::vector<uint32_t>& LoadOrder() {
    // Worked out once, on the first call. Pointers are sorted rather than entries, which leaves
    // the const table untouched and avoids copying its column lists.
    static const std::vector<uint32_t> order = [] {
        std::vector<const Entry*> entries;
        for (const Entry& entry : Entries()) {
            entries.push_back(&entry);
        }
        // Equal positions would keep the order of the table, so the result does not depend on the
        // sort's internals.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry* a, const Entry* b) { return a->position < b->position; });
        std::vector<uint32_t> codes;
        for (const Entry* entry : entries) {
            codes.push_back(entry->row.code);
        }
        return codes;
    }();
    return order;
}

std::vector<ListColumn> ColumnsFor(const KindRow& kind, int rowWidth) {
    // A copy, because the table's columns are shared by all callers and must keep their original
    // widths.
    std::vector<ListColumn> columns = kind.columns;
    for (ListColumn& column : columns) {
        if (column.fills) {
            // In a filling column the table's width is the room reserved for the others. In Notes,
            // 344 is 144 + 200, so a row of 900 leaves 556 for the contents and a row of 300
            // leaves 0. Changing a fixed width there calls for changing this reserve too.
            column.width = std::max(rowWidth - column.width, 0);
            // The width is now a real one; with the flag still set, a later reader would take it
            // for a reserve.
            column.fills = false;
        }
    }
    return columns;
}

}  // namespace harvest
