// What the kind screen shows of each kind.
#include "window/content/kind_columns.h"

#include <algorithm>

#include <wx/intl.h>

#include "backupcore.h"
#include "domain/kind_obj.h"

namespace {

const char* const kKindLabels[kKindCount] = {
    wxTRANSLATE("Call History"),    wxTRANSLATE("Contacts"),  wxTRANSLATE("Messages"),
    wxTRANSLATE("Sms Attachments"), wxTRANSLATE("Notes"),     wxTRANSLATE("Safari"),
    wxTRANSLATE("Calendar"),        wxTRANSLATE("Reminders"), wxTRANSLATE("Voice Memos"),
    wxTRANSLATE("Camera Roll"),     wxTRANSLATE("Photos"),
};

}  // namespace

const char* KindLabel(uint32_t kind) {
    return kind < kKindCount ? kKindLabels[kind] : "";
}

bool IsListKind(uint32_t kind) {
    return kind < kKindCount && !IsThumbnailKind(kind);
}

bool IsThumbnailKind(uint32_t kind) {
    return kind == kKindAttachments || kind == kKindCameraRoll || kind == kKindPhotos;
}

std::vector<ListColumn> ListColumns(uint32_t kind, int gridWidth) {
    const auto rest = [gridWidth](int used) { return std::max(gridWidth - used, 0); };
    switch (kind) {
        case kKindCallHistory:
            return {{wxTRANSLATE("Name"), 140},
                    {wxTRANSLATE("Phone Number"), 150},
                    {wxTRANSLATE("Date Time"), 130},
                    {wxTRANSLATE("Type"), 100},
                    {wxTRANSLATE("Duration"), 102}};
        case kKindContacts:
            return {{wxTRANSLATE("Name"), 140},       {wxTRANSLATE("Organization"), 100},
                    {wxTRANSLATE("Department"), 130}, {wxTRANSLATE("Note"), 140},
                    {wxTRANSLATE("Birthday"), 100},   {wxTRANSLATE("Job Title"), 100},
                    {wxTRANSLATE("Nick Name"), 100},  {wxTRANSLATE("Create Date"), 140},
                    {wxTRANSLATE("Others"), 100}};
        case kKindMessages:
            return {{wxTRANSLATE("Name"), 140}, {wxTRANSLATE("Phone Number"), rest(140)}};
        case kKindNotes:
            return {{wxTRANSLATE("Date Time"), 144},
                    {wxTRANSLATE("Title"), 200},
                    {wxTRANSLATE("Contents"), rest(344)}};
        case kKindSafari:
            return {{wxTRANSLATE("Title"), 260},
                    {wxTRANSLATE("Type"), 80},
                    {wxTRANSLATE("Url"), rest(344)}};
        case kKindCalendar:
            return {{wxTRANSLATE("Title"), 140},
                    {wxTRANSLATE("Location"), 100},
                    {wxTRANSLATE("Description"), 130},
                    {wxTRANSLATE("Url"), 150},
                    {wxTRANSLATE("Start Date Time"), 140},
                    {wxTRANSLATE("End Date Time"), 140},
                    {wxTRANSLATE("Area"), 102},
                    {wxTRANSLATE("All Day"), 102}};
        case kKindReminders:
            return {{wxTRANSLATE("Title"), 140},           {wxTRANSLATE("Location"), 100},
                    {wxTRANSLATE("Description"), 130},     {wxTRANSLATE("Status"), 102},
                    {wxTRANSLATE("Start Date Time"), 140}, {wxTRANSLATE("Area"), 102}};
        case kKindVoiceMemos:
            return {{wxTRANSLATE("Name"), rest(380)},
                    {wxTRANSLATE("Date Time"), 150},
                    {wxTRANSLATE("Duration"), 130},
                    {wxTRANSLATE("Size"), 100}};
        default:
            return {};
    }
}

std::vector<wxString> ListRowTexts(uint32_t kind, const TavBase* record) {
    switch (kind) {
        case kKindCallHistory:
            if (const auto* call = dynamic_cast<const CallHistory*>(record)) {
                return {call->name, call->address, call->date, call->type, call->duration};
            }
            break;
        case kKindContacts:
            if (const auto* contact = dynamic_cast<const Contact*>(record)) {
                return {contact->name,     contact->organization, contact->department,
                        contact->note,     contact->birthday,     contact->jobTitle,
                        contact->nickName, contact->creationDate, "..."};
            }
            break;
        case kKindMessages:
            if (const auto* thread = dynamic_cast<const Sms*>(record)) {
                return {thread->another, thread->phone};
            }
            break;
        case kKindNotes:
            if (const auto* note = dynamic_cast<const Note*>(record)) {
                return {note->createDate, note->title, note->body};
            }
            break;
        case kKindSafari:
            if (const auto* item = dynamic_cast<const SafariHistory*>(record)) {
                return {item->title, item->type, item->url};
            }
            break;
        case kKindCalendar:
            if (const auto* item = dynamic_cast<const Calendar*>(record)) {
                return {item->title,     item->location, item->description, item->url,
                        item->startDate, item->endDate,  item->area,        item->allDay};
            }
            break;
        case kKindReminders:
            if (const auto* item = dynamic_cast<const Calendar*>(record)) {
                return {item->title,  item->location,  item->description,
                        item->status, item->startDate, item->area};
            }
            break;
        case kKindVoiceMemos:
            if (const auto* memo = dynamic_cast<const VoiceMemos*>(record)) {
                return {memo->name, memo->date, memo->duration, memo->sizeText};
            }
            break;
        default:
            break;
    }
    return {};
}

bool RepaintsWhileFilling(uint32_t kind) {
    return kind == kKindMessages || kind == kKindNotes || kind == kKindSafari ||
           kind == kKindReminders || kind == kKindVoiceMemos;
}
