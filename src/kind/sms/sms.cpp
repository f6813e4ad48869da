// Reading of the message threads of the messages database.
#include "kind/sms/sms.h"

#include <cstdlib>
#include <unordered_map>

#include "kind/common/table_columns.h"
#include "kind/contact/contact.h"
#include "kind/sms/typedstream.h"
#include "util/text_convert.h"

namespace {

const char kSourceDomain[] = "HomeDomain";
const char kSourcePath[] = "Library/SMS/sms.db";

// Databases that record which conversation holds each message (every messages database
// since 2012) have this table; those without it know a conversation only by its handles.
const char kMessageJoinTable[] = "chat_message_join";

// Device software since 2017 stores message dates in nanoseconds since 2001; a count of
// seconds never comes near this magnitude.
constexpr int64_t kNanosecondDates = 100000000000LL;
constexpr int64_t kNanosecondsPerSecond = 1000000000LL;

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// A missing date stays empty rather than showing as the first second of 2001.
std::string DateText(const BackupRow& row, int index) {
    int64_t value = 0;
    if (!row.Number(index, &value)) {
        return std::string();
    }
    if (value >= kNanosecondDates || value <= -kNanosecondDates) {
        value /= kNanosecondsPerSecond;
    }
    return Epoch2001Text(value);
}

// The text column, or when it is empty the text of the archived attributed string.
std::string MessageText(const char* text, const char* attributedBodyHex) {
    if (!IsEmpty(text) || IsEmpty(attributedBodyHex)) {
        return TextOrEmpty(text);
    }
    return TypedStreamText(HexBytes(attributedBodyHex));
}

uint64_t UnsignedNode(int32_t value) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

// The column as TextToInt32 reads its text (a stored integer is taken as it is).
int32_t Int32Column(const BackupRow& row, int index) {
    const int64_t value = row.Integer(index);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// The statement of the messages, columns in this order: conversation, handle country,
// handle service, handle uncanonicalized_id, text, date, is_from_me, handle id, message
// row, attributed body (hex), message service, handle row. Columns the tables lack read as
// NULL.
std::string MessageStatement(BackupDatabase& db, bool joined) {
    const TableColumns message(db, "message");
    const TableColumns handle(db, "handle");
    const std::string columns =
        handle.Or("h", "country") + "," + handle.Or("h", "service") + "," +
        handle.Or("h", "uncanonicalized_id") + "," + message.Or("m", "text") + "," +
        message.Or("m", "date") + "," + message.Or("m", "is_from_me") + "," +
        handle.Or("h", "id") + ",";
    const std::string tail = ",hex(" + message.Or("m", "attributedBody") + ")," +
                             message.Or("m", "service") + ",h.ROWID";
    if (joined) {
        // The left join keeps the owner's messages in group conversations, which have no
        // handle.
        return "select j.chat_id," + columns + "m.ROWID" + tail +
               " from message m join chat_message_join j on j.message_id = m.ROWID "
               "left join handle h on h.ROWID = m.handle_id order by m.ROWID,j.chat_id";
    }
    return "select distinct chj.chat_id," + columns + "NULL" + tail +
           " from message m ,handle h , chat_handle_join chj where m.handle_id = h.ROWID "
           "and h.ROWID = chj.handle_id";
}

}  // namespace

bool Sms::ReadConversations(BackupDatabase& db) {
    const TableColumns chat(db, "chat");
    const std::string sql = "select c.rowid," + chat.Or("c", "display_name") + " from chat c";
    return db.Run(sql.c_str(), [this](const BackupRow& row) {
        auto conversation = std::make_unique<Chat>();
        conversation->id = TextToInt32(row.Column(0));
        conversation->displayName = TextOrEmpty(row.Column(1));
        const int32_t id = conversation->id;
        chats[id] = std::move(conversation);
    });
}

bool Sms::ReadMessages(BackupDatabase& db) {
    const bool joined = db.HasTable(kMessageJoinTable);
    // Conversation to the last message row filed in it, so that a message that the join
    // table names twice for one conversation is filed once.
    std::unordered_map<int32_t, int64_t> lastRow;
    const std::string sql = MessageStatement(db, joined);
    return db.Run(sql.c_str(), [this, &lastRow, joined](const BackupRow& row) {
        if (countOnly_) {
            return;
        }
        const char* chatId = row.Column(0);
        if (chatId == nullptr) {
            return;  // filed under no conversation
        }
        auto found = chats.find(TextToInt32(chatId));
        if (found == chats.end()) {
            return;
        }
        Chat* chat = GuardedAccess(found->second.get());
        // Only the joined statement names the message row (never NULL there).
        int64_t rowId = -1;
        if (joined) {
            rowId = row.Integer(8);
            auto last = lastRow.find(chat->id);
            if (last != lastRow.end() && last->second == rowId) {
                return;
            }
            lastRow[chat->id] = rowId;
        }
        PlistPtr item(plist_new_dict());
        InsertText(item.get(), "country", row.Column(1));
        // A message without a handle (the owner's in a group) names its own service. (The
        // handle's row number is a number or NULL, never text.)
        int64_t handleRow = 0;
        InsertText(item.get(), "service",
                   row.Number(11, &handleRow) ? row.Column(2) : row.Column(10));
        InsertText(item.get(), "text", MessageText(row.Column(4), row.Column(9)));
        InsertText(item.get(), "date", DateText(row, 5));
        const int32_t type = Int32Column(row, 6);
        plist_dict_set_item(item.get(), "type", plist_new_uint(UnsignedNode(type)));
        if (type == 0 && !IsEmpty(row.Column(7))) {
            InsertText(item.get(), "sender", row.Column(7));
        }
        if (chat->phone.empty()) {
            const char* address = row.Column(3);
            if (IsEmpty(address)) {
                address = row.Column(7);
            }
            chat->phone = TextOrEmpty(address);
        }
        if (rowId >= 0) {
            filed_.emplace_back(rowId, item.get());
        }
        FileMessage(chat, std::move(item));
    });
}

void Sms::FileMessage(Chat* chat, PlistPtr item) {
    if (!chat->messages) {
        chat->messages.reset(plist_new_array());
    }
    plist_array_append_item(chat->messages.get(), item.release());
}

// The oldest databases (device software until 2011) keep threads in msg_group, their
// members in group_member and every message with its own address, flags and Unix date.
bool Sms::ReadMessageGroups(BackupDatabase& db) {
    const TableColumns member(db, "group_member");
    const TableColumns message(db, "message");
    if (!db.Run("select ROWID from msg_group", [this](const BackupRow& row) {
            auto conversation = std::make_unique<Chat>();
            conversation->id = TextToInt32(row.Column(0));
            const int32_t id = conversation->id;
            chats[id] = std::move(conversation);
        })) {
        return false;
    }
    const std::string members = "select g.group_id," + member.Or("g", "address") +
                                " from group_member g order by g.ROWID";
    db.Run(members.c_str(), [this](const BackupRow& row) {
        auto found = chats.find(TextToInt32(row.Column(0)));
        if (found != chats.end() && found->second->phone.empty()) {
            found->second->phone = TextOrEmpty(row.Column(1));
        }
    });
    const std::string messages = "select m.group_id," + message.Or("m", "country") + "," +
                                 message.Or("m", "text") + "," + message.Or("m", "date") + "," +
                                 message.Or("m", "flags") + "," + message.Or("m", "address") +
                                 " from message m order by m.ROWID";
    return db.Run(messages.c_str(), [this](const BackupRow& row) {
        if (countOnly_) {
            return;
        }
        auto found = chats.find(TextToInt32(row.Column(0)));
        if (row.Column(0) == nullptr || found == chats.end()) {
            return;
        }
        Chat* chat = GuardedAccess(found->second.get());
        PlistPtr item(plist_new_dict());
        InsertText(item.get(), "country", row.Column(1));
        InsertText(item.get(), "service", "SMS");
        InsertText(item.get(), "text", row.Column(2));
        InsertText(item.get(), "date", UnixColumnText(row.Column(3)));
        // Flags 2 mark a received message, 3 a sent one: the low bit tells the direction.
        const uint64_t type = (TextToInt64(row.Column(4)) & 1) != 0 ? 1 : 0;
        plist_dict_set_item(item.get(), "type", plist_new_uint(type));
        if (chat->phone.empty()) {
            chat->phone = TextOrEmpty(row.Column(5));
        }
        FileMessage(chat, std::move(item));
    });
}

void Sms::ReadMembers(BackupDatabase& db) {
    if (!db.HasTable("chat_handle_join")) {
        return;
    }
    const TableColumns handle(db, "handle");
    const std::string sql = "select j.chat_id," + handle.Or("h", "id") +
                            " from chat_handle_join j join handle h on h.ROWID = j.handle_id "
                            "order by j.rowid";
    db.Run(sql.c_str(), [this](const BackupRow& row) {
        if (countOnly_) {
            return;
        }
        auto found = chats.find(TextToInt32(row.Column(0)));
        if (row.Column(0) == nullptr || found == chats.end() || IsEmpty(row.Column(1))) {
            return;
        }
        found->second->members.push_back(row.Column(1));
    });
}

void Sms::ReadAttachments(BackupDatabase& db, Manifest* source) {
    if (!db.HasTable("message_attachment_join") || !db.HasTable("attachment")) {
        return;
    }
    std::unordered_map<int64_t, std::vector<ChatAttachment>> byMessage;
    const TableColumns attachment(db, "attachment");
    const std::string sql = "select j.message_id," + attachment.Or("a", "filename") + "," +
                            attachment.Or("a", "mime_type") + "," +
                            attachment.Or("a", "transfer_name") +
                            " from message_attachment_join j join attachment a on a.ROWID = "
                            "j.attachment_id order by j.message_id, a.ROWID";
    const Manifest* checked = source != nullptr ? GuardedAccess(source) : nullptr;
    // The files in row order with the message of each and the record of its copy (null for
    // none), the copies checked together once all rows are read.
    std::vector<std::pair<int64_t, ChatAttachment>> files;
    std::vector<const ManifestRecord*> records;
    db.Run(sql.c_str(), [&](const BackupRow& row) {
        if (countOnly_ || row.Column(0) == nullptr) {
            return;
        }
        ChatAttachment file;
        const std::string stored = TextOrEmpty(row.Column(1));
        file.queryPath = stored.compare(0, 2, "~/") == 0 ? stored.substr(2) : stored;
        const size_t slash = stored.rfind('/');
        file.fileName = slash == std::string::npos ? stored : stored.substr(slash + 1);
        if (file.fileName.empty()) {
            file.fileName = TextOrEmpty(row.Column(3));
        }
        file.mimeType = TextOrEmpty(row.Column(2));
        // The stored path only selects a manifest record of the media domain; the copy's
        // location comes from the record.
        const ManifestRecord* record = nullptr;
        if (checked != nullptr && !file.queryPath.empty()) {
            record = checked->FindFirst("MediaDomain", file.queryPath);
        }
        records.push_back(record);
        try {
            files.emplace_back(TextToInt64(row.Column(0)), std::move(file));
        } catch (...) {
            records.pop_back();  // the two stay side by side
            throw;
        }
    });
    if (checked != nullptr && !files.empty()) {
        std::vector<ContentCheck> copies = checked->CheckContents(records);
        for (size_t i = 0; i < files.size(); ++i) {
            if (copies[i].found) {
                ChatAttachment& file = files[i].second;
                file.path = std::move(copies[i].path);
                file.size = copies[i].size;
                file.modified = copies[i].modified;
            }
        }
    }
    for (auto& file : files) {
        byMessage[file.first].push_back(std::move(file.second));
    }
    if (byMessage.empty()) {
        return;
    }
    // Each message filed gets the files of its row, in the order of the statement.
    for (const auto& message : filed_) {
        const auto found = byMessage.find(message.first);
        if (found == byMessage.end()) {
            continue;
        }
        plist_t list = plist_new_array();
        for (const ChatAttachment& file : found->second) {
            plist_t attached = plist_new_dict();
            InsertText(attached, "file_name", file.fileName);
            InsertText(attached, "path", file.path);
            InsertText(attached, "mime_type", file.mimeType);
            InsertText(attached, "query_path", file.queryPath);
            plist_dict_set_item(attached, "size", plist_new_uint(file.size));
            plist_dict_set_item(attached, "modified",
                                plist_new_uint(static_cast<uint64_t>(
                                    file.modified > 0 ? file.modified : 0)));
            plist_array_append_item(list, attached);
        }
        plist_dict_set_item(message.second, "attachments", list);
    }
}

void Sms::NameParties(Manifest* source) {
    for (auto& entry : chats) {
        Chat* chat = GuardedAccess(entry.second.get());
        if (contactKind != nullptr && chat->another.empty()) {
            const char* name =
                GuardedAccess(contactKind)->FindNameByValue(source, chat->phone.c_str());
            if (name != nullptr) {
                chat->another = name;
            }
        }
        // A contact's name wins; the conversation's own name stands in for none.
        if (chat->another.empty()) {
            chat->another = chat->displayName;
        }
    }
}

bool Sms::ReadThreads(BackupDatabase& db, Manifest* source, bool countOnly) {
    // Every read starts afresh: a conversation of an earlier read that the database no
    // longer holds must not stay behind.
    chats.clear();
    filed_.clear();
    countOnly_ = countOnly;
    struct Reset {
        Sms* kind;
        ~Reset() {
            kind->countOnly_ = false;
            // The positions point into the trees of the messages: none outlives the read.
            kind->filed_.clear();
            kind->filed_.shrink_to_fit();
        }
    } reset{this};
    // A database damaged part way keeps what was read before the fault: the conversations
    // read (each with the messages filed in it), not all or nothing.
    // A statement the database cannot run (a table it lacks) still gives nothing.
    bool read = false;
    if (!db.HasTable("chat") && db.HasTable("msg_group")) {
        read = ReadMessageGroups(db);
    } else {
        const bool conversations = ReadConversations(db);
        read = (conversations || db.Damaged()) && ReadMessages(db) && conversations;
    }
    if ((!read && !db.Damaged()) || chats.empty()) {
        chats.clear();
        return false;
    }
    ReadMembers(db);
    ReadAttachments(db, source);
    return true;
}

int32_t Sms::CountItems(Manifest* source, int32_t) {
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        return 0;
    }
    const int32_t count = ReadThreads(db, source, true) ? ItemCountOf(chats.size()) : 0;
    chats.clear();
    return count;
}

plist_t Sms::TakeTree() {
    PlistPtr array(plist_new_array());
    for (auto& entry : chats) {
        std::unique_ptr<Chat> owned = std::move(entry.second);
        const Chat* chat = GuardedAccess(owned.get());
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "id", plist_new_uint(UnsignedNode(chat->id)));
        InsertText(dict, "phone", chat->phone);
        InsertText(dict, "another", chat->another);
        if (!chat->members.empty()) {
            plist_t members = plist_new_array();
            for (const std::string& member : chat->members) {
                plist_array_append_item(members, plist_new_string(member.c_str()));
            }
            plist_dict_set_item(dict, "members", members);
        }
        if (chat->messages) {
            plist_dict_set_item(dict, "message", owned->messages.release());
        }
        plist_array_append_item(array.get(), dict);
    }
    chats.clear();
    return array.release();
}

plist_t Sms::Query(Manifest* source, int32_t) {
    BackupDatabase db;
    if (!db.OpenBackedUp(source, kSourceDomain, kSourcePath)) {
        return plist_new_array();
    }
    if (!ReadThreads(db, source, false)) {
        return plist_new_array();
    }
    NameParties(source);
    return TakeTree();
}
