// Reading of the address book database.
#include "kind/contact/contact.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "kind/common/table_columns.h"
#include "kind/common/text_table.h"
#include "util/text_convert.h"

namespace {

const char kSourceDomain[] = "HomeDomain";
const char kSourcePath[] = "Library/AddressBook/AddressBook.sqlitedb";
const char kPersonStatement[] =
    "select rowid as record_id, (ifnull(First,'')||' '|| ifnull(Middle,'')|| ' ' || "
    "ifnull(Last,'')) as name,Organization,Department,Note,Birthday,JobTitle,Nickname,"
    "CreationDate from ABPerson";
const char kValueTable[] = "ABMultiValue";

const char kLabelOpen[] = "_$!<";
const char kLabelClose[] = ">!$_";

int32_t Int32Of(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// "_$!<Mobile>!$_" gives "Mobile"; a custom label stays as it is.
std::string LabelText(const char* stored) {
    if (stored == nullptr || *stored == '\0') {
        return std::string();
    }
    const char* open = std::strstr(stored, kLabelOpen);
    if (open == nullptr) {
        return stored;
    }
    const char* start = open + std::strlen(kLabelOpen);
    const char* close = std::strstr(start, kLabelClose);
    return close == nullptr ? std::string(start) : std::string(start, close);
}

// Phone numbers stored as digit groups with dashes are kept as the digits alone.
void AddValueText(TextTable& table, const char* stored, std::string* digits) {
    if (stored != nullptr && std::strchr(stored, '-') != nullptr && IsDigitsOr(stored, '-')) {
        SplitJoin(stored, "-", nullptr, digits);
        table.Add(*digits);
        return;
    }
    table.Add(stored);
}

// The texts of a person, in this order.
enum PersonText : size_t {
    kName,
    kOrganization,
    kDepartment,
    kNote,
    kBirthday,
    kJobTitle,
    kNickName,
    kCreationDate,
    kPersonTexts
};

}  // namespace

void Contact::ReadDatabase(Manifest* source) {
    // Read once: a backup without an address book, or with an empty one, is not looked at
    // again for every name asked for.
    loaded = true;
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        return;
    }
    std::vector<int32_t> ids;  // of each person row, in row order
    LocalTimeTexts dates;
    std::string name;
    const bool personsRead = db.Run(kPersonStatement, [&](const BackupRow& row) {
        const size_t rows = personTexts.Rows();
        try {
            SplitJoin(row.Column(1), " ", " ", &name);
            personTexts.Add(name);
            for (int column = 2; column <= 7; ++column) {
                personTexts.Add(row.Column(column));
            }
            int64_t seconds = 0;
            char text[LocalTimeTexts::kTextSize];
            personTexts.Add(row.Number(8, &seconds) && dates.Epoch2001(seconds, text) ? text : "");
            ids.push_back(Int32Of(row.Integer(0)));
        } catch (...) {
            personTexts.Truncate(rows);
            throw;
        }
    });
    // Persons in ascending id order; a repeated id keeps the later row.
    byId.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        byId[i] = static_cast<uint32_t>(i);
    }
    if (!std::is_sorted(ids.begin(), ids.end()) ||
        std::adjacent_find(ids.begin(), ids.end()) != ids.end()) {
        std::stable_sort(byId.begin(), byId.end(),
                         [&ids](uint32_t a, uint32_t b) { return ids[a] < ids[b]; });
        std::vector<uint32_t> kept;
        kept.reserve(byId.size());
        for (size_t i = 0; i < byId.size(); ++i) {
            if (i + 1 == byId.size() || ids[byId[i + 1]] != ids[byId[i]]) {
                kept.push_back(byId[i]);
            }
        }
        byId.swap(kept);
    }
    personIds.resize(byId.size());
    for (size_t i = 0; i < byId.size(); ++i) {
        personIds[i] = ids[byId[i]];
    }
    valueStart.assign(byId.size() + 1, 0);
    if (!personsRead) {
        return;
    }
    // Older address books may lack the property column: their values are then of no told kind.
    const TableColumns columns(db, kValueTable);
    const std::string values = "select m.record_id, l.value as type, m.value, " +
                               columns.Or("m", "property") +
                               " from ABMultiValue m left join ABMultiValueLabel l on "
                               "l.rowid=m.label;";
    // The values in row order with the place of their person; put in person order below.
    std::vector<uint32_t> holder;
    std::string digits;
    // Ids without gaps (the usual 1, 2, 3, ...) give the place of a person at once.
    const bool dense = !personIds.empty() &&
                       static_cast<int64_t>(personIds.back()) - personIds.front() ==
                           static_cast<int64_t>(personIds.size()) - 1;
    db.Run(values.c_str(), [&](const BackupRow& row) {
        const int32_t id = Int32Of(row.Integer(0));
        auto found = personIds.end();
        if (dense) {
            const int64_t place = static_cast<int64_t>(id) - personIds.front();
            if (place >= 0 && place < static_cast<int64_t>(personIds.size())) {
                found = personIds.begin() + place;
            }
        } else {
            found = std::lower_bound(personIds.begin(), personIds.end(), id);
        }
        if (found == personIds.end() || *found != id) {
            return;
        }
        const size_t rows = valueTexts.Rows();
        try {
            valueTexts.Add(LabelText(row.Column(1)));
            AddValueText(valueTexts, row.Column(2), &digits);
            valueProperty.push_back(Int32Of(row.Integer(3)));
            holder.push_back(static_cast<uint32_t>(found - personIds.begin()));
        } catch (...) {
            valueTexts.Truncate(rows);
            valueProperty.resize(rows);
            throw;
        }
    });
    // Each person's values together, in their row order.
    for (uint32_t person : holder) {
        ++valueStart[person + 1];
    }
    for (size_t i = 1; i < valueStart.size(); ++i) {
        valueStart[i] += valueStart[i - 1];
    }
    std::vector<size_t> next(valueStart.begin(), valueStart.end() - 1);
    valueOrder.resize(holder.size());
    for (size_t i = 0; i < holder.size(); ++i) {
        valueOrder[next[holder[i]]++] = static_cast<uint32_t>(i);
    }
}

int32_t Contact::CountItems(Manifest* source, int32_t) {
    if (!loaded) {
        ReadDatabase(source);
    }
    return ItemCountOf(byId.size());
}

plist_t Contact::Query(Manifest* source, int32_t) {
    if (!loaded) {
        ReadDatabase(source);
    }
    plist_t array = plist_new_array();
    for (size_t person = 0; person < byId.size(); ++person) {
        const uint32_t row = byId[person];
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "id",
                            plist_new_uint(static_cast<uint64_t>(
                                static_cast<int64_t>(personIds[person]))));
        InsertText(dict, "name", personTexts.Text(row, kName));
        InsertText(dict, "organization", personTexts.Text(row, kOrganization));
        InsertText(dict, "department", personTexts.Text(row, kDepartment));
        InsertText(dict, "note", personTexts.Text(row, kNote));
        InsertText(dict, "birthday", personTexts.Text(row, kBirthday));
        InsertText(dict, "jobTitle", personTexts.Text(row, kJobTitle));
        InsertText(dict, "nickName", personTexts.Text(row, kNickName));
        InsertText(dict, "creationDate", personTexts.Text(row, kCreationDate));
        // A dictionary keeps one value per key, so the full list of pairs travels in "values".
        plist_t properties = plist_new_dict();
        plist_t pairs = plist_new_array();
        for (size_t at = valueStart[person]; at < valueStart[person + 1]; ++at) {
            const uint32_t value = valueOrder[at];
            const char* label = valueTexts.Text(value, 0);
            const char* text = valueTexts.Text(value, 1);
            InsertText(properties, label, text);
            plist_t pair = plist_new_dict();
            InsertText(pair, "label", label);
            InsertText(pair, "value", text);
            const int32_t kind = valueProperty[value];
            plist_dict_set_item(
                pair, "property",
                plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(kind < 0 ? 0 : kind))));
            plist_array_append_item(pairs, pair);
        }
        plist_dict_set_item(dict, "properties", properties);
        plist_dict_set_item(dict, "values", pairs);
        plist_array_append_item(array, dict);
    }
    return array;
}

const char* Contact::FindNameByValue(Manifest* source, const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    if (!loaded) {
        // The names serve another kind's query, which does not read this source itself.
        PausedSourceReport paused;
        ReadDatabase(source);
    }
    if (*text == '\0') {
        return nullptr;
    }
    if (nameSlots.empty()) {
        BuildNameSlots();
    }
    const std::string_view key(text);
    const uint64_t hash = std::hash<std::string_view>{}(key);
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = nameSlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const NameSlot& slot = nameSlots[at];
        if (slot.entry == 0) {
            return nullptr;
        }
        if (slot.tag == tag && key == nameEntries[slot.entry - 1].value) {
            return nameEntries[slot.entry - 1].name;
        }
    }
}

void Contact::BuildNameSlots() {
    // At least twice the slots of the values, a power of two: a search ends at an empty slot.
    size_t size = 16;
    while (size < 2 * valueProperty.size()) {
        size *= 2;
    }
    nameSlots.assign(size, NameSlot());
    nameEntries.clear();
    nameEntries.reserve(valueProperty.size());
    // Persons in ascending id order, each value in order: the first holder wins.
    for (size_t person = 0; person < byId.size(); ++person) {
        const char* name = personTexts.Text(byId[person], kName);
        for (size_t at = valueStart[person]; at < valueStart[person + 1]; ++at) {
            const char* stored = valueTexts.Text(valueOrder[at], 1);
            if (*stored == '\0') {
                continue;
            }
            const std::string_view key(stored);
            const uint64_t hash = std::hash<std::string_view>{}(key);
            const uint32_t tag = static_cast<uint32_t>(hash >> 32);
            size_t slot = hash & (size - 1);
            while (nameSlots[slot].entry != 0 &&
                   !(nameSlots[slot].tag == tag &&
                     key == nameEntries[nameSlots[slot].entry - 1].value)) {
                slot = (slot + 1) & (size - 1);
            }
            if (nameSlots[slot].entry == 0) {
                nameEntries.push_back({stored, name});
                nameSlots[slot] = {tag, static_cast<uint32_t>(nameEntries.size())};
            }
        }
    }
}
