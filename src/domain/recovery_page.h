// The data of a recovered kind's page, as the JSON the page template reads: the texts of
// the page in the interface language, and either a table (one row per item, the columns of
// the kind, links marked) or, for messages, the conversations with their members, senders
// and attachments (copied beside the page as they are met).
#ifndef DOMAIN_RECOVERY_PAGE_H
#define DOMAIN_RECOVERY_PAGE_H

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/kind_table.h"
#include "domain/table_writers.h"

namespace harvest {

struct RecoveryTask;
struct RecoveryPart;

// The address book as the key of each address (the last nine digits of a number, an e-mail
// address in lower case) to its contact's name, the first contact's where two share one.
using NameIndex = std::unordered_map<std::string, std::string>;

// The rows of a part's table, made once for all the files of the part (page, CSV, JSON).
struct PartRows {
    ExportTable rows;
    int failed = 0;     // items whose record is missing or of another type
    size_t bytes = 0;   // of the cells, a little more: what their JSON roughly takes
};

// What a page is made from.
struct PageContext {
    const RecoveryTask* task = nullptr;
    const RecoveryPart* part = nullptr;
    std::string folder;  // where the page goes
    // Copies an attached file beside the page; the name of the copy, empty when not copied.
    std::function<std::string(const MediaFile&)> copy;
    // The part's rows and the address book's names when already made (may be null: the
    // page then makes what it needs).
    const PartRows* rows = nullptr;
    const NameIndex* names = nullptr;
};

class RecoveryPage {
  public:
    virtual ~RecoveryPage() = default;

    // The English texts the pages show (catalog keys).
    static const std::vector<const char*>& Texts();
    // The page's JSON; items whose record is of another type count in `failed`.
    static std::string Json(const PageContext& context, const KindRow& kind, int* failed);
    // The same JSON written into `out` as it is made, in pieces of some tens of kilobytes.
    static void WriteJson(const PageContext& context, const KindRow& kind, int* failed,
                          TextSink& out);
    // A note's body as plain text: markup removed (a line break for each break, paragraph
    // and division), character references decoded, nothing ever rendered.
    static std::string PlainText(const std::string& markup);
    // Whether a contact's value is a phone number (digits and the usual marks only).
    static bool IsPhoneNumber(const std::string& value);
    // The rows of the page's table of `part`, one call of the kind's row function per item.
    static PartRows Rows(const RecoveryPart& part, const KindRow& kind);
    // The address book's names; empty for no address book.
    static NameIndex Names(const RecordList* contacts);
    // The same for the addresses of the threads of `part` only (their numbers, members and
    // senders): what the part's page, CSV and JSON look up.
    static NameIndex NamesFor(const RecordList* contacts, const RecoveryPart& part);
    // The name of an address in `names`, or the address itself.
    static std::string NameIn(const NameIndex& names, const std::string& address);
    // The sender's name from the address book, or the address itself.
    static std::string NameOf(const RecordList* contacts, const std::string& address);
    // The same lookup with the address book indexed once, for many addresses.
    static std::function<std::string(const std::string&)> NameLookup(const RecordList* contacts);
};

}  // namespace harvest

#endif
