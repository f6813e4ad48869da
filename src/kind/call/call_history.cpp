// Reading of the call log database and of the newer call records store.
#include "kind/call/call_history.h"

#include <cstdint>
#include <vector>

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

size_t CallHistory::Read(Manifest* source, plist_t array) {
    LocalTimeTexts dates;
    size_t count = 0;
    // Name nodes filled from the address book, emptied again when the names must not stay.
    std::vector<plist_t> lookedUp;
    // One call, with the name of its number from the address book when it has none itself.
    const auto addCall = [&](const BackupRow& row, bool unixDates, const char* type,
                             int duration, int countryCode, int networkCode) {
        if (array == nullptr) {
            ++count;
            return;
        }
        const char* name = row.Column(0);
        const char* address = row.Column(1);
        bool named = false;
        if ((name == nullptr || *name == '\0') && contactKind != nullptr) {
            name = GuardedAccess(contactKind)
                       ->FindNameByValue(source, address == nullptr ? "" : address);
            named = name != nullptr;
        }
        PlistPtr dict(plist_new_dict());
        plist_t nameNode = plist_new_string(name == nullptr ? "" : name);
        plist_dict_set_item(dict.get(), "name", nameNode);
        InsertText(dict.get(), "address", address);
        if (unixDates) {
            InsertUnixColumn(dict.get(), "date", row, 2, dates);
        } else {
            InsertEpoch2001Column(dict.get(), "date", row, 2, dates);
        }
        InsertText(dict.get(), "type", type);
        InsertDurationColumn(dict.get(), "duration", row, duration);
        InsertColumnText(dict.get(), "country_code", row, countryCode);
        if (networkCode < 0) {
            InsertText(dict.get(), "network_code", "");
        } else {
            InsertColumnText(dict.get(), "network_code", row, networkCode);
        }
        if (named) {
            lookedUp.push_back(nameNode);
        }
        plist_array_append_item(array, dict.release());
        ++count;
    };
    {
        BackupDatabase db;
        if (db.OpenBackedUp(source, kRecordDomain, kRecordPath)) {
            const TableColumns columns(db, kRecordTable);
            if (!columns.Empty()) {
                // An address is text, or on some devices a blob of its UTF-8 bytes.
                const std::string sql =
                    "select " + columns.Or("r", "ZNAME") + ",cast(" +
                    columns.Or("r", "ZADDRESS") + " as text)," + columns.Or("r", "ZDATE") + "," +
                    columns.Or("r", "ZORIGINATED") + "," + columns.Or("r", "ZANSWERED") + "," +
                    columns.Or("r", "ZDURATION") + "," + columns.Or("r", "ZISO_COUNTRY_CODE") +
                    " from ZCALLRECORD r";
                db.Run(sql.c_str(), [&addCall](const BackupRow& row) {
                    addCall(row, false, RecordType(row.Column(3), row.Column(4)), 5, 6, -1);
                });
                return count;
            }
        }
    }
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kCallDomain, kCallPath)) {
        return 0;
    }
    const bool complete = db.Run(kCallStatement, [&addCall](const BackupRow& row) {
        addCall(row, true, CallType(Int32Of(row.Integer(3))), 4, 5, 6);
    });
    if (!complete) {
        // A log read only in part keeps its rows but is not named.
        for (plist_t node : lookedUp) {
            plist_set_string_val(node, "");
        }
    }
    return count;
}

int32_t CallHistory::CountItems(Manifest* source, int32_t) {
    if (counted == 0) {
        counted = Read(source, nullptr);
    }
    return ItemCountOf(counted);
}

plist_t CallHistory::Query(Manifest* source, int32_t) {
    PlistPtr array(plist_new_array());
    counted = Read(source, array.get());
    return counted == 0 ? nullptr : array.release();
}
