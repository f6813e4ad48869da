// Reading of the call log database.
#include "kind/call/call_history.h"

#include "kind/contact/contact.h"
#include "util/text_convert.h"

namespace {

const char kSourcePath[] = "Library/CallHistory/call_history.db";
const char kStatement[] =
    "select name,address,date,flags,duration,country_code,network_code from call";

const char* CallType(int32_t flags) {
    switch (flags) {
        case 4:
            return "Incoming";
        case 5:
            return "Outgoing";
        default:
            return "Unknown";
    }
}

}  // namespace

CallHistory::~CallHistory() {
    for (Call*& call : calls) {
        SafeDelete(call);
    }
}

plist_t CallHistory::Query(Manifest* source, int32_t) {
    if (calls.empty()) {
        manifest = source;
        BackupDatabase db;
        if (db.OpenBackedUp(source, kSourcePath)) {
            const bool complete = db.Run(kStatement, [this](const BackupRow& row) {
                auto* call = new Call();
                calls.push_back(call);
                call->name = TextOrEmpty(row.Column(0));
                call->address = TextOrEmpty(row.Column(1));
                call->date = UnixTimeText(TextToInt64(row.Column(2)));
                call->type = CallType(TextToInt32(row.Column(3)));
                const int32_t seconds = TextToInt32(row.Column(4));
                call->duration = DurationText(static_cast<uint32_t>(seconds));
                call->countryCode = TextOrEmpty(row.Column(5));
                call->networkCode = TextOrEmpty(row.Column(6));
            });
            if (complete && contactKind != nullptr) {
                for (Call* call : calls) {
                    Call* checked = GuardedAccess(call);
                    if (!checked->name.empty()) {
                        continue;
                    }
                    const char* name = GuardedAccess(contactKind)
                                           ->FindNameByValue(manifest, checked->address.c_str());
                    if (name != nullptr) {
                        checked->name = name;
                    }
                }
            }
        }
    }
    if (calls.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (const Call* call : calls) {
        const Call* checked = GuardedAccess(call);
        plist_t dict = plist_new_dict();
        InsertText(dict, "name", checked->name);
        InsertText(dict, "address", checked->address);
        InsertText(dict, "date", checked->date);
        InsertText(dict, "type", checked->type);
        InsertText(dict, "duration", checked->duration);
        InsertText(dict, "country_code", checked->countryCode);
        InsertText(dict, "network_code", checked->networkCode);
        plist_array_append_item(array, dict);
    }
    return array;
}
