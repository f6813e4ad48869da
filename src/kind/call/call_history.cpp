// Reading of the call log database and of the newer call records store.
#include "kind/call/call_history.h"

#include <cstdint>

#include "kind/common/table_columns.h"
#include "kind/contact/contact.h"
#include "util/text_convert.h"

namespace {

const char kCallDomain[] = "WirelessDomain";
const char kCallPath[] = "Library/CallHistory/call_history.db";
const char kCallStatement[] =
    "select name,address,date,flags,duration,country_code,network_code from call";

// Device software since 2015 keeps its calls in a Core Data store.
const char kRecordDomain[] = "HomeDomain";
const char kRecordPath[] = "Library/CallHistoryDB/CallHistory.storedata";
const char kRecordTable[] = "ZCALLRECORD";

int32_t Int32Of(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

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

// True for a present (non-null, non-empty) column holding the number.
bool Holds(const char* column, int64_t value) {
    return column != nullptr && *column != '\0' && TextToInt64(column) == value;
}

const char* RecordType(const char* originated, const char* answered) {
    if (Holds(originated, 1)) {
        return "Outgoing";
    }
    if (Holds(originated, 0) && Holds(answered, 0)) {
        return "Missed";
    }
    return "Incoming";
}

}  // namespace

bool CallHistory::ReadCallRecords(Manifest* source) {
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kRecordDomain, kRecordPath)) {
        return false;
    }
    const TableColumns columns(db, kRecordTable);
    if (columns.Empty()) {
        return false;
    }
    // An address is text, or on some devices a blob of its UTF-8 bytes.
    const std::string sql = "select " + columns.Or("r", "ZNAME") + ",cast(" +
                            columns.Or("r", "ZADDRESS") + " as text)," +
                            columns.Or("r", "ZDATE") + "," +
                            columns.Or("r", "ZORIGINATED") + "," + columns.Or("r", "ZANSWERED") +
                            "," + columns.Or("r", "ZDURATION") + "," +
                            columns.Or("r", "ZISO_COUNTRY_CODE") + " from ZCALLRECORD r";
    db.Run(sql.c_str(), [this](const BackupRow& row) {
        auto call = std::make_unique<Call>();
        call->name = TextOrEmpty(row.Column(0));
        call->address = TextOrEmpty(row.Column(1));
        call->date = Epoch2001ColumnText(row, 2);
        call->type = RecordType(row.Column(3), row.Column(4));
        call->duration = DurationColumnText(row, 5);
        call->countryCode = TextOrEmpty(row.Column(6));
        calls.push_back(std::move(call));
    });
    return true;
}

bool CallHistory::ReadCallDatabase(Manifest* source) {
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kCallDomain, kCallPath)) {
        return false;
    }
    const bool complete = db.Run(kCallStatement, [this](const BackupRow& row) {
        auto call = std::make_unique<Call>();
        call->name = TextOrEmpty(row.Column(0));
        call->address = TextOrEmpty(row.Column(1));
        call->date = UnixColumnText(row, 2);
        call->type = CallType(Int32Of(row.Integer(3)));
        call->duration = DurationColumnText(row, 4);
        call->countryCode = TextOrEmpty(row.Column(5));
        call->networkCode = TextOrEmpty(row.Column(6));
        calls.push_back(std::move(call));
    });
    return complete;  // a log read only in part keeps its rows but is not named
}

void CallHistory::NameCallers(Manifest* source) {
    if (contactKind == nullptr) {
        return;
    }
    for (const auto& call : calls) {
        Call* checked = GuardedAccess(call.get());
        if (!checked->name.empty()) {
            continue;
        }
        const char* name =
            GuardedAccess(contactKind)->FindNameByValue(source, checked->address.c_str());
        if (name != nullptr) {
            checked->name = name;
        }
    }
}

void CallHistory::Load(Manifest* source) {
    if (calls.empty()) {
        if (ReadCallRecords(source) || ReadCallDatabase(source)) {
            NameCallers(source);
        }
    }
}

int32_t CallHistory::CountItems(Manifest* source, int32_t) {
    Load(source);
    return ItemCountOf(calls.size());
}

plist_t CallHistory::Query(Manifest* source, int32_t) {
    Load(source);
    if (calls.empty()) {
        return nullptr;
    }
    plist_t array = plist_new_array();
    for (const auto& call : calls) {
        const Call* checked = GuardedAccess(call.get());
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
