// The address book: persons with their labelled contact values, and the lookup that puts
// a name to a phone number or address for the call history and the messages.
#ifndef KIND_CONTACT_CONTACT_H
#define KIND_CONTACT_CONTACT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kind/common/text_table.h"

#include "kind/kind.h"

class Contact : public Kind {
  public:

    // Every person in ascending id order; an empty array when there is none, never null.
    // The address book is read once, also when it is missing or empty.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of persons, the address book read once as for Query.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;
    // The name of the first person (by id) holding a value equal to `text`; null when
    // nothing matches. The text stays valid while the kind lives.
    const char* FindNameByValue(Manifest* manifest, const char* text);

  private:
    void ReadDatabase(Manifest* source);

    bool loaded = false;
    // The persons' texts in row order (name, organization, department, note, birthday, job
    // title, nickname, creation date).
    TextTable personTexts{8};
    // The rows of the persons in ascending id order (a repeated id keeps the later row), and
    // their ids.
    std::vector<uint32_t> byId;
    std::vector<int32_t> personIds;
    // The labelled values in row order: label and value, and what each value is, as the
    // address book numbers it (3 a phone number, 4 an e-mail address, 22 a web address, ...;
    // 0 when the database does not say).
    TextTable valueTexts{2};
    std::vector<int32_t> valueProperty;
    // The values person by person in the order above, each person's in row order: those of
    // the person at place i are at valueOrder[k] for k from valueStart[i] up to (not
    // including) valueStart[i + 1].
    std::vector<uint32_t> valueOrder;
    std::vector<size_t> valueStart;
    // Value to the name of the first person holding it, built on the first lookup: each value
    // once in the entries, found through an open hash table of slots; the texts are those
    // above, which no longer change once read.
    struct NameEntry {
        const char* value;
        const char* name;
    };
    struct NameSlot {
        uint32_t tag = 0;    // the high half of the value's hash
        uint32_t entry = 0;  // 1 + the place of its entry; 0 for an empty slot
    };
    void BuildNameSlots();
    std::vector<NameSlot> nameSlots;
    std::vector<NameEntry> nameEntries;
};

#endif
