// The files a recovery writes for a text kind beside (or instead of) its page: vCard for
// contacts, iCalendar for calendar items and reminders, CSV and JSON of the page's table for
// every text kind. Each file takes the page's name with its own extension.
#ifndef DOMAIN_RECOVERY_FORMATS_H
#define DOMAIN_RECOVERY_FORMATS_H

#include <cstdint>
#include <string>
#include <vector>

#include "domain/recovery_page.h"

namespace harvest {

struct RecoveryTask;
struct RecoveryPart;

// The formats, as bits of a set.
enum RecoveryFormat : unsigned {
    kFormatHtml = 1u << 0,
    kFormatCsv = 1u << 1,
    kFormatJson = 1u << 2,
    kFormatVcf = 1u << 3,
    kFormatIcs = 1u << 4,
};
constexpr unsigned kEveryFormat = kFormatHtml | kFormatCsv | kFormatJson | kFormatVcf | kFormatIcs;

// The formats in the order they are written: html, csv, json, vcf, ics.
const std::vector<RecoveryFormat>& FormatOrder();
// The format's name, which is also its file extension ("html", "vcf", ...).
const char* FormatName(RecoveryFormat format);
// The set of a comma-separated list of names ("html,csv"); false, with the first name that
// is none in `bad`, for an unknown or empty name.
bool ParseFormats(const std::string& list, unsigned* formats, std::string* bad);
// The formats of `asked` that a kind is written in: html, csv and json for every text kind,
// vcf for contacts, ics for calendar and reminders; none for a media kind (its files are
// copied as they are) and an unknown code.
unsigned FormatsOfKind(uint32_t kind, unsigned asked);

// The bytes of one file of `part` in `format` (not html, whose page recovery_page makes).
// Items whose record is not of the kind's type are left out.
std::string FormatText(RecoveryFormat format, const RecoveryTask& task, const RecoveryPart& part);
// The same with the rows of the part's table already made (by FormatRows), so that the CSV
// and the JSON of a part share them.
std::string FormatText(RecoveryFormat format, const RecoveryTask& task, const RecoveryPart& part,
                       const PartRows& rows);
// The same bytes written into `out` as they are made.
void WriteFormat(RecoveryFormat format, const RecoveryTask& task, const RecoveryPart& part,
                 const PartRows& rows, TextSink& out);
// The rows of the page's table of `part` as the CSV and the JSON hold them: one per item
// (per message for messages), a thread without a contact name given the one its number
// has in `names` (may be null: no address book).
PartRows FormatRows(const RecoveryPart& part, const NameIndex* names);

}  // namespace harvest

#endif
