// The address book: persons with their labelled contact values, and the lookup that puts
// a name to a phone number or address for the call history and the messages.
#ifndef KIND_CONTACT_CONTACT_H
#define KIND_CONTACT_CONTACT_H

#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "kind/kind.h"

class Person : public TavBase {
  public:
    struct LabeledValue {
        std::string label;
        std::string value;
        // What the value is, as the address book numbers it (3 a phone number, 4 an e-mail
        // address, 22 a web address, ...); 0 when the database does not say.
        int32_t property = 0;
    };

    int32_t id = 0;
    std::string name;
    std::string organization;
    std::string department;
    std::string note;
    std::string birthday;
    std::string jobTitle;
    std::string nickName;
    std::string creationDate;
    std::vector<LabeledValue> values;
};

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

    std::map<int32_t, std::unique_ptr<Person>> persons;
    bool loaded = false;
    // Value to the name of the first person holding it, built on the first lookup; the
    // keys are views of the persons' own values, which no longer change once read.
    std::unordered_map<std::string_view, const char*> nameByValue;
};

#endif
