// Reading of the message threads of the messages database.
#include "kind/sms/sms.h"

#include <unordered_map>

#include "kind/contact/contact.h"
#include "util/text_convert.h"

namespace {

const char kSourcePath[] = "Library/SMS/sms.db";
const char kConversationStatement[] = "select rowid from chat";

// Databases that record which conversation holds each message (every messages database
// since 2012). Columns 0 to 6 are those of the older statement; 7 is the handle's own
// address, for handles whose uncanonicalized form was left empty; 8 is the message row.
// The left join keeps the owner's messages in group conversations, which have no handle.
const char kMessageJoinTable[] = "chat_message_join";
const char kMessageStatement[] =
    "select j.chat_id,h.country,h.service,h.uncanonicalized_id,m.text,m.date,m.is_from_me,"
    "h.id,m.ROWID from message m join chat_message_join j on j.message_id = m.ROWID "
    "left join handle h on h.ROWID = m.handle_id order by m.ROWID,j.chat_id";

// Databases without chat_message_join know a conversation only by its handles.
const char kLegacyMessageStatement[] =
    "select distinct chj.chat_id,h.country,h.service,h.uncanonicalized_id, m.text,m.date,"
    "m.is_from_me from message m ,handle h , chat_handle_join chj where m.handle_id = h.ROWID "
    "and h.ROWID = chj.handle_id";

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// A missing date stays empty rather than showing as the first second of 2001.
std::string DateText(const char* stored) {
    return stored == nullptr ? std::string() : Epoch2001Text(TextToInt64(stored));
}

uint64_t UnsignedNode(int32_t value) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

}  // namespace

Sms::~Sms() {
    for (auto& entry : chats) {
        SafeDelete(entry.second);
    }
}

bool Sms::ReadConversations(BackupDatabase& db) {
    return db.Run(kConversationStatement, [this](const BackupRow& row) {
        auto* chat = new Chat();
        chat->id = TextToInt32(row.Column(0));
        Chat*& slot = chats[chat->id];
        SafeDelete(slot);  // the conversation of an earlier query is read afresh
        slot = chat;
    });
}

bool Sms::ReadMessages(BackupDatabase& db) {
    const bool joined = db.HasTable(kMessageJoinTable);
    // Conversation to the last message row filed in it, so that a message that the join
    // table names twice for one conversation is filed once.
    std::unordered_map<int32_t, int64_t> lastRow;
    return db.Run(joined ? kMessageStatement : kLegacyMessageStatement,
                  [this, &lastRow](const BackupRow& row) {
                      const char* chatId = row.Column(0);
                      if (chatId == nullptr) {
                          return;  // filed under no conversation
                      }
                      auto found = chats.find(TextToInt32(chatId));
                      if (found == chats.end()) {
                          return;
                      }
                      Chat* chat = GuardedAccess(found->second);
                      const char* messageRow = row.Column(8);
                      if (messageRow != nullptr) {
                          const int64_t rowId = TextToInt64(messageRow);
                          auto last = lastRow.find(chat->id);
                          if (last != lastRow.end() && last->second == rowId) {
                              return;
                          }
                          lastRow[chat->id] = rowId;
                      }
                      ChatMessage message;
                      message.country = TextOrEmpty(row.Column(1));
                      message.service = TextOrEmpty(row.Column(2));
                      message.text = TextOrEmpty(row.Column(4));
                      message.date = DateText(row.Column(5));
                      message.type = TextToInt32(row.Column(6));
                      if (chat->phone.empty()) {
                          const char* address = row.Column(3);
                          if (IsEmpty(address)) {
                              address = row.Column(7);
                          }
                          chat->phone = TextOrEmpty(address);
                      }
                      chat->messages.push_back(std::move(message));
                  });
}

void Sms::NameParties() {
    if (contactKind == nullptr) {
        return;
    }
    for (auto& entry : chats) {
        Chat* chat = GuardedAccess(entry.second);
        const char* name =
            GuardedAccess(contactKind)->FindNameByValue(manifest, chat->phone.c_str());
        if (name != nullptr && chat->another.empty()) {
            chat->another = name;
        }
    }
}

plist_t Sms::Query(Manifest* source, int32_t) {
    plist_t array = plist_new_array();
    manifest = source;
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourcePath)) {
        return array;
    }
    if (!ReadConversations(db) || !ReadMessages(db)) {
        return array;
    }
    NameParties();
    for (const auto& entry : chats) {
        const Chat* chat = GuardedAccess(entry.second);
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "id", plist_new_uint(UnsignedNode(chat->id)));
        InsertText(dict, "phone", chat->phone);
        InsertText(dict, "another", chat->another);
        if (!chat->messages.empty()) {
            plist_t messages = plist_new_array();
            for (const ChatMessage& message : chat->messages) {
                plist_t item = plist_new_dict();
                InsertText(item, "country", message.country);
                InsertText(item, "service", message.service);
                InsertText(item, "text", message.text);
                InsertText(item, "date", message.date);
                plist_dict_set_item(item, "type", plist_new_uint(UnsignedNode(message.type)));
                plist_array_append_item(messages, item);
            }
            plist_dict_set_item(dict, "message", messages);
        }
        plist_array_append_item(array, dict);
    }
    return array;
}
