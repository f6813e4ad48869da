// Message threads of the messages database, with the other party's name from the address
// book. Reads every layout: the oldest (threads in message groups, until 2011), the one
// that files messages by handle, and the one that files them by conversation.
#ifndef KIND_SMS_SMS_H
#define KIND_SMS_SMS_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kind/kind.h"

class Contact;

// A file attached to a message, with its backed-up copy when the backup holds one.
struct ChatAttachment {
    std::string fileName;   // the last part of the stored path
    std::string queryPath;  // the path on the device, relative to the home folder
    std::string mimeType;
    std::string path;  // the backed-up copy; empty when the backup has none
    uint64_t size = 0;
    int64_t modified = 0;  // of the copy's manifest record, Unix seconds
};

class Chat : public TavBase {
  public:
    int32_t id = 0;
    std::string phone;                 // the other party's address, from the first message row
    std::string another;               // the other party's name from the address book, or empty
    std::string displayName;           // the name the conversation was given, or empty
    std::vector<std::string> members;  // the addresses of chat_handle_join, in row order
    // The conversation's messages as they go into the tree, in row order: built as the rows
    // are read, so that no second copy of them is kept. Null while there is none.
    PlistPtr messages;
};

class Sms : public Kind {
  public:
    // One entry per conversation in ascending id order; an empty array when nothing could
    // be read, never null. Reads the database again on every call and keeps nothing of it:
    // the tree handed out is the only copy.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of conversations Query would give, from the same statements, without
    // keeping the messages or building the tree.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;
    // The address book that puts names to the numbers of the threads (not owned).
    void SetContactKind(Contact* contacts) { contactKind = contacts; }

  private:
    // Reads the conversations of the open database into `chats`; false when Query would give
    // an empty array. With `countOnly`, every statement still runs to its end (so that
    // damage is found as by Query) but only the conversations are kept.
    bool ReadThreads(BackupDatabase& db, Manifest* source, bool countOnly);
    // The tree of `chats`, each conversation's records freed once it is in the tree.
    plist_t TakeTree();
    // Appends a message of the conversation to its array.
    static void FileMessage(Chat* chat, PlistPtr item);
    bool ReadConversations(BackupDatabase& db);
    bool ReadMessages(BackupDatabase& db);
    bool ReadMessageGroups(BackupDatabase& db);
    void ReadMembers(BackupDatabase& db);
    void ReadAttachments(BackupDatabase& db, Manifest* source);
    void NameParties(Manifest* source);

    std::map<int32_t, std::unique_ptr<Chat>> chats;
    Contact* contactKind = nullptr;
    // Set while a count reads: rows are stepped, nothing of the messages is kept.
    bool countOnly_ = false;
    // The message row of each message filed (a message filed in two conversations is there
    // twice), for the attachments read after the messages; in row order.
    std::vector<std::pair<int64_t, plist_t>> filed_;
};

#endif
