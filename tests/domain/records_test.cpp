// The record lists: typed access that never reads past the list or through the wrong type,
// and ownership of the records by the list.
#include <memory>

#include <gtest/gtest.h>

#include "domain/kind_obj.h"

namespace {

using harvest::Calendar;
using harvest::Contact;
using harvest::Device;
using harvest::Message;
using harvest::Note;
using harvest::Photo;
using harvest::RecordList;
using harvest::Sms;

// A record that counts its destruction.
class Probe : public TavBase {
  public:
    explicit Probe(int* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { ++*destroyed_; }

  private:
    int* destroyed_;
};

TEST(RecordList, GivesRecordsOnlyByRangeAndType) {
    RecordList list;
    list.AppendNew<Note>()->title = "first";
    list.AppendNew<Photo>();
    ASSERT_EQ(list.Size(), 2u);
    ASSERT_NE(list.Get<Note>(0), nullptr);
    EXPECT_EQ(list.Get<Note>(0)->title, "first");
    EXPECT_EQ(list.Get<Note>(1), nullptr) << "a photo is no note";
    EXPECT_EQ(list.Get<Calendar>(0), nullptr);
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_EQ(list.Get<Note>(static_cast<size_t>(-1)), nullptr);
}

TEST(RecordList, OwnsItsRecords) {
    int destroyed = 0;
    {
        RecordList list;
        list.Append(std::make_unique<Probe>(&destroyed));
        list.Append(std::make_unique<Probe>(&destroyed));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(Records, StartEmpty) {
    Device device;
    EXPECT_TRUE(device.deviceName.empty());
    EXPECT_EQ(device.isEncrypted, 0);
    EXPECT_EQ(device.backup, nullptr);
    for (const auto& list : device.lists) {
        EXPECT_EQ(list, nullptr);
    }
    Message message;
    EXPECT_EQ(message.type, 0u);
    Sms thread;
    EXPECT_TRUE(thread.messages.empty());
    Contact contact;
    EXPECT_TRUE(contact.properties.empty());
    Photo photo;
    EXPECT_TRUE(photo.path.empty());
    EXPECT_TRUE(photo.sizeText.empty());
}

}  // namespace
