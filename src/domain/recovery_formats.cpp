#include "domain/recovery_formats.h"

#include "domain/icalendar_writer.h"
#include "domain/kind_table.h"
#include "domain/recovery_page.h"
#include "domain/recovery_run.h"
#include "domain/table_writers.h"
#include "domain/vcard_writer.h"

namespace harvest {

namespace {

const TavBase* RecordOf(const RecoveryPart& part, int32_t index) {
    return part.records && index >= 0 ? part.records->At(static_cast<size_t>(index)) : nullptr;
}

template <typename T>
std::vector<const T*> RecordsOf(const RecoveryPart& part) {
    std::vector<const T*> records;
    for (int32_t index : part.indices) {
        const T* record = dynamic_cast<const T*>(RecordOf(part, index));
        if (record != nullptr) {
            records.push_back(record);
        }
    }
    return records;
}

// The page's column titles in the interface language.
std::vector<std::string> PageTitles(const RecoveryPart& part) {
    std::vector<std::string> titles;
    const KindRow* kind = FindKind(part.kind);
    if (kind == nullptr || kind->page == nullptr) {
        return titles;
    }
    const PageRecovery& page = *kind->page;
    for (size_t c = 0; c < page.columns.size(); ++c) {
        titles.push_back(c < part.columnTitles.size() ? part.columnTitles[c]
                                                      : std::string(page.columns[c]));
    }
    return titles;
}

std::string LastPart(std::string path) {
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const std::vector<RecoveryFormat>& FormatOrder() {
    static const std::vector<RecoveryFormat> order = {kFormatHtml, kFormatCsv, kFormatJson,
                                                      kFormatVcf, kFormatIcs};
    return order;
}

const char* FormatName(RecoveryFormat format) {
    switch (format) {
        case kFormatHtml:
            return "html";
        case kFormatCsv:
            return "csv";
        case kFormatJson:
            return "json";
        case kFormatVcf:
            return "vcf";
        case kFormatIcs:
            return "ics";
    }
    return "";
}

bool ParseFormats(const std::string& list, unsigned* formats, std::string* bad) {
    unsigned set = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string name =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        unsigned bit = 0;
        for (RecoveryFormat format : FormatOrder()) {
            if (name == FormatName(format)) {
                bit = format;
            }
        }
        if (bit == 0) {
            *bad = name;
            return false;
        }
        set |= bit;
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    *formats = set;
    return true;
}

unsigned FormatsOfKind(uint32_t kind, unsigned asked) {
    const KindRow* row = FindKind(kind);
    if (row == nullptr || row->page == nullptr) {
        return 0;
    }
    unsigned formats = kFormatHtml | kFormatCsv | kFormatJson;
    if (kind == kKindContacts) {
        formats |= kFormatVcf;
    }
    if (kind == kKindCalendar || kind == kKindReminders) {
        formats |= kFormatIcs;
    }
    return formats & asked;
}

PartRows FormatRows(const RecoveryPart& part, const NameIndex* names) {
    const KindRow* kind = FindKind(part.kind);
    if (kind == nullptr || kind->page == nullptr) {
        return PartRows();
    }
    PartRows rows = RecoveryPage::Rows(part, *kind);
    if (part.kind == kKindMessages && names != nullptr) {
        // A thread without a contact name gets the one its number has in the address book,
        // as on the page.
        for (auto& row : rows.rows) {
            if (row.size() > 1 && row[0].empty() && !row[1].empty()) {
                std::string name = RecoveryPage::NameIn(*names, row[1]);
                if (name != row[1]) {
                    row[0] = std::move(name);
                }
            }
        }
    }
    return rows;
}

std::string FormatText(RecoveryFormat format, const RecoveryTask& task, const RecoveryPart& part) {
    if (format == kFormatCsv || format == kFormatJson) {
        const NameIndex names = part.kind == kKindMessages && task.contacts
                                    ? RecoveryPage::NamesFor(task.contacts.get(), part)
                                    : NameIndex();
        return FormatText(format, task, part,
                          FormatRows(part, task.contacts ? &names : nullptr));
    }
    return FormatText(format, task, part, PartRows());
}

std::string FormatText(RecoveryFormat format, const RecoveryTask& task, const RecoveryPart& part,
                       const PartRows& rows) {
    StringSink out;
    WriteFormat(format, task, part, rows, out);
    return out.Text();
}

void WriteFormat(RecoveryFormat format, const RecoveryTask& task, const RecoveryPart& part,
                 const PartRows& rows, TextSink& out) {
    switch (format) {
        case kFormatCsv:
            WriteCsv(PageTitles(part), rows.rows, out);
            return;
        case kFormatJson:
            WriteJson(PageTitles(part), rows.rows, out);
            return;
        case kFormatVcf:
            WriteVCards(RecordsOf<Contact>(part), out);
            return;
        case kFormatIcs: {
            // The same backup gives the same UIDs on every run, wherever its folder is.
            ICalendarOptions options;
            options.uidSeed = task.backup.serialNumber + "/" + LastPart(task.backup.backupFolder);
            const std::vector<const Calendar*> items = RecordsOf<Calendar>(part);
            out.Append(part.kind == kKindReminders ? ICalendarText({}, items, options)
                                                   : ICalendarText(items, {}, options));
            return;
        }
        case kFormatHtml:
            break;
    }
}

}  // namespace harvest
