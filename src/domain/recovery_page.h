// The data of a recovered kind's page, as the JSON the page template reads: the texts of
// the page in the interface language, and either a table (one row per item, the columns of
// the kind, links marked) or, for messages, the conversations with their members, senders
// and attachments (copied beside the page as they are met).
#ifndef DOMAIN_RECOVERY_PAGE_H
#define DOMAIN_RECOVERY_PAGE_H

#include <functional>
#include <string>
#include <vector>

#include "domain/kind_table.h"

namespace harvest {

struct RecoveryTask;
struct RecoveryPart;

// What a page is made from.
struct PageContext {
    const RecoveryTask* task = nullptr;
    const RecoveryPart* part = nullptr;
    std::string folder;  // where the page goes
    // Copies an attached file beside the page; the name of the copy, empty when not copied.
    std::function<std::string(const MediaFile&)> copy;
};

class RecoveryPage {
  public:
    virtual ~RecoveryPage() = default;

    // The English texts the pages show (catalog keys).
    static const std::vector<const char*>& Texts();
    // The page's JSON; items whose record is of another type count in `failed`.
    static std::string Json(const PageContext& context, const KindRow& kind, int* failed);
    // A note's body as plain text: markup removed (a line break for each break, paragraph
    // and division), character references decoded, nothing ever rendered.
    static std::string PlainText(const std::string& markup);
    // Whether a contact's value is a phone number (digits and the usual marks only).
    static bool IsPhoneNumber(const std::string& value);
    // The sender's name from the address book, or the address itself.
    static std::string NameOf(const RecordList* contacts, const std::string& address);
    // The same lookup with the address book indexed once, for many addresses.
    static std::function<std::string(const std::string&)> NameLookup(const RecordList* contacts);
};

}  // namespace harvest

#endif
