// The records through which the program holds what it shows and recovers: one Device per
// backup and one record per item of each kind, filled from the reader's result trees.
// Texts are wide strings; dates, durations and sizes are already formatted. The records
// know nothing of the screens.
//
// The records live in namespace harvest: backupcore.h declares classes of the reader under
// some of the same names (CallHistory, Contact, ...) in the global namespace.
#ifndef DOMAIN_KIND_OBJ_H
#define DOMAIN_KIND_OBJ_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "backupcore.h"
#include "util/tav_base.h"

namespace harvest {

// The list cells of every record of a kind in the form a filter matches (case and accents
// aside), the cells of a record joined by '\x1f', which no folded text holds. Cells show
// some values translated: `tag` names the translations they were made with.
struct FoldedTexts {
    std::string tag;
    std::vector<std::string> texts;  // one per record, in record order
};

// An owning sequence of the records of one kind, in the order of the result tree.
class RecordList : public TavBase {
  public:
    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;

    // Appends a new record of type T and returns it; the list owns it.
    template <typename T>
    T* AppendNew() {
        records_.push_back(std::make_unique<T>());
        return static_cast<T*>(records_.back().get());
    }
    // Appends the record (a null one is left out); the list owns it.
    void Append(std::unique_ptr<TavBase> record) {
        if (record) {
            records_.push_back(std::move(record));
        }
    }

    size_t Size() const { return records_.size(); }
    bool Empty() const { return records_.empty(); }
    // The record at `index`; null when the index is out of range.
    TavBase* At(size_t index) const {
        return index < records_.size() ? GuardedAccess(records_[index].get()) : nullptr;
    }
    // The record at `index` as a T; null when out of range or of another type.
    template <typename T>
    T* Get(size_t index) const {
        return dynamic_cast<T*>(At(index));
    }

    // The reader's record of the backup the records come from (owned by the reader): the
    // files their paths name are read only through it (CopyBackedUpFile), decrypted when the
    // backup is encrypted. Null for a list of no backup.
    BackupRecord* backup = nullptr;
    // The reader found the kind's source damaged; the records are those read before.
    bool damaged = false;
    // The folded cells of the records, once a worker has made them for the list's filter;
    // kept for the next opening of the kind and for the search across kinds. Read and set
    // on the window thread only.
    std::shared_ptr<const FoldedTexts> folded;

  private:
    std::vector<std::unique_ptr<TavBase>> records_;
};

// One backup.
class Device : public TavBase {
  public:
    wxString deviceName;
    wxString lastBackupDate;
    wxString serialNumber;
    // From Info.plist: the model's name ("Product Name", else "Product Type" such as
    // "iPhone14,2") and the device software version ("Product Version").
    wxString model;
    wxString softwareVersion;
    int32_t isEncrypted = 0;
    // The backup's state as the reader tells it (BackupStatusCode), and why it is damaged or
    // unreadable (English, from the reader); an unreadable backup has nothing to scan.
    int32_t state = kBackupReadable;
    wxString stateReason;
    // The reader's record, handed back for every query; owned by the reader.
    BackupRecord* backup = nullptr;
    // An encrypted backup whose password was given in this run: it is not asked for again.
    bool unlocked = false;
    // The record list of each kind, indexed by KindCode; null until that kind is loaded,
    // and then kept, so that no kind is read or converted twice.
    std::array<std::shared_ptr<RecordList>, kKindCount> lists;
};

// One call (list 0).
class CallHistory : public TavBase {
  public:
    wxString name;
    wxString address;
    wxString date;
    wxString type;  // "Incoming", "Outgoing" or "Unknown"
    wxString duration;
};

// What a contact's value is, as the address book numbers it; kPropertyUnknown when the
// address book does not say (the value's shape tells then).
enum ContactProperty : int32_t {
    kPropertyUnknown = 0,
    kPropertyPhone = 3,
    kPropertyEmail = 4,
    kPropertyAddress = 5,
    kPropertyUrl = 22,
};

// One value of a contact: a phone number, an e-mail address and the like, with its label
// as the reader gives it (a built-in label unwrapped, such as "Mobile"; empty for none).
struct LabeledValue {
    wxString label;
    wxString value;
    int32_t property = kPropertyUnknown;
};

// One person of the address book (list 1).
class Contact : public TavBase {
  public:
    wxString name;
    wxString organization;
    wxString department;
    wxString note;
    wxString birthday;
    wxString jobTitle;
    wxString nickName;
    wxString creationDate;
    // Every value with a label or a text, in the order of the address book; repeated
    // labels all stay.
    std::vector<LabeledValue> properties;
};

// One file attached to a message.
struct MessageAttachment {
    wxString fileName;
    wxString path;  // the backed-up file; empty when the backup lacks it
    wxString mimeType;
    wxString sourcePath;  // its place in the media domain
    int64_t modified = 0;
};

// One message of a conversation.
class Message : public TavBase {
  public:
    wxString country;
    wxString service;
    wxString text;
    wxString date;
    uint64_t type = 0;  // not 0 for a message sent from the device, 0 for a received one
    // The address of the sender of a received message in a group thread; else empty.
    wxString sender;
    // The files attached to the message, in order.
    std::vector<MessageAttachment> attachments;
};

// One conversation (list 2).
class Sms : public TavBase {
  public:
    wxString phone;
    wxString another;  // the contact name of the other party; empty when none
    // The addresses of the thread's members (more than one in a group thread).
    std::vector<wxString> members;
    std::vector<std::unique_ptr<Message>> messages;
};

// One note (list 4).
class Note : public TavBase {
  public:
    wxString createDate;
    wxString title;
    wxString body;
};

// One Safari bookmark or history entry (list 5).
class SafariHistory : public TavBase {
  public:
    wxString title;
    wxString type;  // "bookmark" or "history"
    wxString url;
    wxString lastVisited;  // empty for a bookmark: it has no visit date
    uint64_t visitCount = 0;
};

// One calendar item (list 6) or reminder (list 7).
class Calendar : public TavBase {
  public:
    wxString title;
    wxString location;
    wxString description;
    wxString url;
    wxString startDate;
    wxString endDate;
    wxString area;
    wxString allDay;  // "YES" or "NO"
    wxString status;  // "Completed" or "Uncompleted"
};

// One voice memo (list 8).
class VoiceMemos : public TavBase {
  public:
    wxString name;
    wxString duration;  // hh:mm:ss
    wxString date;
    wxString path;  // the backed-up file; empty when the backup holds none
    wxString sizeText;
    // Where the recording was on the device, and the modification time of its record in
    // the backup (Unix seconds, 0 when unknown).
    wxString domain;
    wxString sourcePath;
    int64_t modified = 0;
};

// One media file: message attachment (list 3), camera roll (9) or photo library (10).
class Photo : public TavBase {
  public:
    wxString fileName;
    wxString path;  // the backed-up file; empty when the backup lacks it (shown as missing)
    wxString sizeText;
    // Where the file was on the device, and the modification time of its record in the
    // backup (Unix seconds, 0 when unknown).
    wxString domain;
    wxString sourcePath;
    int64_t modified = 0;
};

}  // namespace harvest

#endif
