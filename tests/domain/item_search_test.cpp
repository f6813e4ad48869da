// The search across kinds with and without the folded cells a list keeps: the same items
// and texts either way, folds of other translations or of another list left aside, and a
// conversation's messages searched beside its kept cells.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/item_search.h"
#include "domain/kind_obj.h"
#include "domain/kind_table.h"

namespace {

using harvest::Contact;
using harvest::Device;
using harvest::FoldedTexts;
using harvest::Message;
using harvest::Note;
using harvest::RecordList;
using harvest::SearchHit;
using harvest::Sms;

std::unique_ptr<Device> MakeDevice() {
    auto device = std::make_unique<Device>();
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        device->lists[kind] = std::make_shared<RecordList>();
    }
    for (int i = 0; i < 40; ++i) {
        Note* note = device->lists[kKindNotes]->AppendNew<Note>();
        note->createDate = "2013-05-01 09:56:14";
        note->title = wxString::Format("Note %d", i);
        note->body = i % 10 == 3 ? wxString::FromUTF8("Café mit Zoë") : wxString("Body");
        Contact* contact = device->lists[kKindContacts]->AppendNew<Contact>();
        contact->name = wxString::Format("Person %d", i);
        contact->organization = i == 5 ? wxString::FromUTF8("Cafè Central") : wxString();
    }
    Sms* thread = device->lists[kKindMessages]->AppendNew<Sms>();
    thread->phone = "5550100";
    thread->messages.push_back(std::make_unique<Message>());
    thread->messages.back()->text = "See you at the cafe";
    return device;
}

void Fold(Device& device, uint32_t kind) {
    device.lists[kind]->folded = harvest::FoldCells(*harvest::FindKind(kind), *device.lists[kind]);
}

std::vector<std::string> Described(const std::vector<SearchHit>& hits) {
    std::vector<std::string> texts;
    for (const SearchHit& hit : hits) {
        texts.push_back(std::to_string(hit.kind) + "/" + std::to_string(hit.record) + " " +
                        hit.text.utf8_string());
    }
    return texts;
}

TEST(ItemSearch, KeptFoldsFindTheSameItemsAndTexts) {
    std::unique_ptr<Device> device = MakeDevice();
    const std::vector<std::string> plain = Described(harvest::SearchKinds(*device, "CAFE", 100));
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain[0], "1/5 Cafè Central") << "the cell that holds the words";
    EXPECT_EQ(plain[1], "2/0 See you at the cafe");
    Fold(*device, kKindNotes);
    Fold(*device, kKindContacts);
    Fold(*device, kKindMessages);
    ASSERT_NE(harvest::KeptFolds(*device->lists[kKindNotes]), nullptr);
    EXPECT_EQ(Described(harvest::SearchKinds(*device, "CAFE", 100)), plain);
    EXPECT_EQ(harvest::SearchKinds(*device, "cafe", 2).size(), 2u) << "the limit holds";
    EXPECT_EQ(Described(harvest::SearchKinds(*device, "person 13", 100)),
              (std::vector<std::string>{"1/13 Person 13"}));
}

TEST(ItemSearch, FoldsOfOtherTranslationsOrAnotherListAreLeftAside) {
    std::unique_ptr<Device> device = MakeDevice();
    RecordList& notes = *device->lists[kKindNotes];
    // Folds that claim a word no note holds: used, the search would find it.
    auto stale = std::make_shared<FoldedTexts>();
    stale->texts.assign(notes.Size(), "nowhere\x1f");
    stale->tag = "another language";
    notes.folded = stale;
    EXPECT_EQ(harvest::KeptFolds(notes), nullptr);
    EXPECT_TRUE(harvest::SearchKinds(*device, "nowhere", 100).empty());
    auto shorter = std::make_shared<FoldedTexts>(*stale);
    shorter->tag = harvest::CellsTag();
    shorter->texts.pop_back();
    notes.folded = shorter;
    EXPECT_EQ(harvest::KeptFolds(notes), nullptr);
    EXPECT_TRUE(harvest::SearchKinds(*device, "nowhere", 100).empty());
    // A worker asked to stop gives nothing.
    EXPECT_EQ(harvest::FoldCells(*harvest::FindKind(kKindNotes), notes, [] { return true; }),
              nullptr);
}

}  // namespace
