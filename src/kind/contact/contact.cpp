// Reading of the address book database.
#include "kind/contact/contact.h"

#include <cstdint>
#include <cstring>

#include "kind/common/table_columns.h"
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
std::string ValueText(const char* stored) {
    if (stored == nullptr || *stored == '\0') {
        return std::string();
    }
    if (IsDigitsOr(stored, '-')) {
        std::string digits;
        SplitJoin(stored, "-", nullptr, &digits);
        return digits;
    }
    return stored;
}

}  // namespace

void Contact::ReadDatabase(Manifest* source) {
    // Read once: a backup without an address book, or with an empty one, is not looked at
    // again for every name asked for.
    loaded = true;
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        return;
    }
    const bool personsRead = db.Run(kPersonStatement, [this](const BackupRow& row) {
        auto person = std::make_unique<Person>();
        person->id = Int32Of(row.Integer(0));
        SplitJoin(row.Column(1), " ", " ", &person->name);
        person->organization = TextOrEmpty(row.Column(2));
        person->department = TextOrEmpty(row.Column(3));
        person->note = TextOrEmpty(row.Column(4));
        person->birthday = TextOrEmpty(row.Column(5));
        person->jobTitle = TextOrEmpty(row.Column(6));
        person->nickName = TextOrEmpty(row.Column(7));
        person->creationDate = Epoch2001ColumnText(row, 8);
        const int32_t id = person->id;
        persons[id] = std::move(person);  // a repeated id keeps the later row
    });
    if (!personsRead) {
        return;
    }
    // Older address books may lack the property column: their values are then of no told kind.
    const TableColumns columns(db, kValueTable);
    const std::string values = "select m.record_id, l.value as type, m.value, " +
                               columns.Or("m", "property") +
                               " from ABMultiValue m left join ABMultiValueLabel l on "
                               "l.rowid=m.label;";
    db.Run(values.c_str(), [this](const BackupRow& row) {
        auto found = persons.find(Int32Of(row.Integer(0)));
        if (found == persons.end()) {
            return;
        }
        GuardedAccess(found->second.get())
            ->values.push_back(
                {LabelText(row.Column(1)), ValueText(row.Column(2)), Int32Of(row.Integer(3))});
    });
}

int32_t Contact::CountItems(Manifest* source, int32_t) {
    if (!loaded) {
        ReadDatabase(source);
    }
    return ItemCountOf(persons.size());
}

plist_t Contact::Query(Manifest* source, int32_t) {
    if (!loaded) {
        ReadDatabase(source);
    }
    plist_t array = plist_new_array();
    for (const auto& entry : persons) {
        const Person* person = GuardedAccess(entry.second.get());
        plist_t dict = plist_new_dict();
        plist_dict_set_item(
            dict, "id", plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(person->id))));
        InsertText(dict, "name", person->name);
        InsertText(dict, "organization", person->organization);
        InsertText(dict, "department", person->department);
        InsertText(dict, "note", person->note);
        InsertText(dict, "birthday", person->birthday);
        InsertText(dict, "jobTitle", person->jobTitle);
        InsertText(dict, "nickName", person->nickName);
        InsertText(dict, "creationDate", person->creationDate);
        // A dictionary keeps one value per key, so the full list of pairs travels in "values".
        plist_t properties = plist_new_dict();
        plist_t pairs = plist_new_array();
        for (const Person::LabeledValue& value : person->values) {
            InsertText(properties, value.label.c_str(), value.value);
            plist_t pair = plist_new_dict();
            InsertText(pair, "label", value.label);
            InsertText(pair, "value", value.value);
            plist_dict_set_item(pair, "property",
                                plist_new_uint(static_cast<uint64_t>(
                                    static_cast<int64_t>(value.property < 0 ? 0 : value.property))));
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
    if (nameByValue.empty()) {
        size_t values = 0;
        for (const auto& entry : persons) {
            values += entry.second->values.size();
        }
        nameByValue.reserve(values);
        // Persons in ascending id order, each value in order: the first holder wins.
        for (const auto& entry : persons) {
            const Person* person = GuardedAccess(entry.second.get());
            for (const Person::LabeledValue& value : person->values) {
                if (!value.value.empty()) {
                    nameByValue.emplace(std::string_view(value.value), person->name.c_str());
                }
            }
        }
    }
    auto found = nameByValue.find(std::string_view(text));
    return found == nameByValue.end() ? nullptr : found->second;
}
