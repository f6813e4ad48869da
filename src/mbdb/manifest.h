// The list of files of a backup, whatever layout the backup uses: every backed-up file with its
// domain, its path and the name under which the backup folder stores it. Kinds find their
// files only through this interface and never learn which layout they read.
#ifndef MBDB_MANIFEST_H
#define MBDB_MANIFEST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mbdb/backed_up_file.h"
#include "mbdb/backup_crypto.h"
#include "util/tav_base.h"

// One file, folder or link as the manifest lists it. The texts are views into memory the
// manifest owns: they, and copies of the record, stay valid as long as the manifest.
struct ManifestRecord {
    std::string_view hashName;  // the stored name: SHA-1 hex of domain + "-" + path
    std::string_view domain;
    std::string_view path;
};

// Positions of manifest entries in an open-addressed hash table, each found by the hash of
// its key and a comparison the caller gives; one slot of eight bytes per entry and a half.
class EntryTable {
  public:
    // Makes room for `count` entries (the table is empty afterwards).
    void Reset(size_t count);
    // Adds `position` under `hash` unless an entry for which `same(position)` holds is there.
    template <typename Same>
    void AddFirst(uint64_t hash, uint32_t position, Same same) {
        size_t slot = static_cast<size_t>(hash) & mask_;
        const auto tag = static_cast<uint32_t>(hash >> 32);
        while (slots_[slot].position != 0) {
            if (slots_[slot].tag == tag && same(slots_[slot].position - 1)) {
                return;
            }
            slot = (slot + 1) & mask_;
        }
        slots_[slot] = Slot{tag, position + 1};
    }
    // Adds the positions 0, 1, ... under `hashes`, keeping the first of equal keys
    // (`same(other, added)` tells whether two positions hold equal keys); the slot
    // of an entry a few ahead is fetched while one is added, so that the misses of a table
    // larger than the caches overlap.
    template <typename Same>
    void AddAllFirst(const std::vector<uint64_t>& hashes, Same same) {
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < hashes.size(); ++i) {
            if (i + kAhead < hashes.size()) {
                __builtin_prefetch(&slots_[static_cast<size_t>(hashes[i + kAhead]) & mask_]);
            }
            AddFirst(hashes[i], static_cast<uint32_t>(i),
                     [&](size_t other) { return same(other, i); });
        }
    }
    // The position of the entry under `hash` for which `same(position)` holds; -1 when none.
    template <typename Same>
    int64_t Find(uint64_t hash, Same same) const {
        if (slots_.empty()) {
            return -1;
        }
        size_t slot = static_cast<size_t>(hash) & mask_;
        const auto tag = static_cast<uint32_t>(hash >> 32);
        while (slots_[slot].position != 0) {
            if (slots_[slot].tag == tag && same(slots_[slot].position - 1)) {
                return static_cast<int64_t>(slots_[slot].position - 1);
            }
            slot = (slot + 1) & mask_;
        }
        return -1;
    }

  private:
    struct Slot {
        uint32_t tag = 0;       // the high half of the hash, so most misses compare nothing
        uint32_t position = 0;  // position + 1; 0 marks a free slot
    };
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// What a manifest tells about one entry beyond its name. A field the layout does not carry
// stays zero or empty.
struct ManifestDetails {
    uint64_t size = 0;
    uint32_t mode = 0;         // file type and permission bits, as in st_mode
    int64_t lastModified = 0;  // Unix seconds
    int64_t lastStatusChange = 0;
    int64_t birth = 0;
    uint32_t userID = 0;
    uint32_t groupID = 0;
    uint64_t inodeNumber = 0;
    uint32_t protectionClass = 0;
    uint32_t flags = 0;
    std::string relativePath;
    std::string target;              // a link's target
    std::string encryptionKey;       // raw bytes; only encrypted backups carry one
    std::string extendedAttributes;  // raw bytes as the manifest stores them
};

// Bytes of backed-up content in memory, allocated by SQLite's allocator so that a database
// opened from them can take them over. Move-only.
class ContentBytes {
  public:
    ContentBytes() = default;
    ~ContentBytes();
    ContentBytes(const ContentBytes&) = delete;
    ContentBytes& operator=(const ContentBytes&) = delete;

    // Room for `size` bytes; false when there is no memory.
    bool Allocate(size_t size);
    unsigned char* Data() { return data_; }
    const unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }
    void SetSize(size_t size) { size_ = size; }
    // Hands the bytes over (to be freed with sqlite3_free).
    unsigned char* Release();

  private:
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

// What Manifest::CheckContents tells of one entry.
struct ContentCheck {
    bool found = false;  // HasContent holds
    std::string path;    // BackedUpFilePath, when found
    uint64_t size = 0;   // as HasContent gives it
    int64_t modified = 0;  // the lastModified of the entry's Details; 0 when it has none
};

// What Manifest::Unlock answers (the values of UnlockBackup).
enum UnlockResult { kUnlockReadable = 0, kUnlockWrongPassword = 1, kUnlockKeysUnreadable = 2 };

class Manifest : public TavBase {
  public:
    using PathIndexMap = std::unordered_map<std::string_view, const ManifestRecord*>;

    Manifest() = default;
    ~Manifest() override;
    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    // Reads the manifest of the backup in `folder` (ending in "/"); true when it could be
    // read, even if its entries stop early. Called once.
    virtual bool Parse(const std::string& folder) = 0;
    // Where the backup folder keeps the content of an entry of this manifest.
    virtual std::string BackedUpFilePath(const ManifestRecord& entry) const = 0;

    // The details of one of this manifest's entries; false when it has none to give (the
    // entry is not this manifest's, or its stored details cannot be read).
    virtual bool Details(const ManifestRecord& entry, ManifestDetails* out) const;

    // A read-only descriptor of an entry's content when the backup holds it as a regular file
    // inside its folder; -1 for a missing copy and for a link, FIFO, device or folder in its
    // place (`check` says which). Every read of backed-up content goes through here.
    int OpenContent(const ManifestRecord& entry, FileCheck* check = nullptr) const;
    // True when the entry's content is a regular file inside the backup folder; its size goes
    // to `size`.
    bool HasContent(const ManifestRecord& entry, uint64_t* size = nullptr) const;
    // HasContent of each entry (null counts as not found), with the path, size and record's
    // modification time of each one found, in the order given. Entries of one folder are
    // checked from one descriptor of it, and many entries on several threads.
    std::vector<ContentCheck> CheckContents(const std::vector<const ManifestRecord*>& wanted) const;
    // The path of the entry's content when HasContent holds; else empty.
    std::string CheckedContentPath(const ManifestRecord& entry) const;

    // Reads the whole content of an entry into memory, decrypted and cut to its recorded size
    // when the backup is encrypted; false for a missing copy, one that is not a regular file
    // inside the folder (`check` says which), content larger than `maxBytes`, and content that
    // does not decrypt (`check` is then kRegular).
    bool ReadContent(const ManifestRecord& entry, size_t maxBytes, ContentBytes* out,
                     FileCheck* check = nullptr) const;
    // Writes the whole content of an entry to `targetFd`, decrypted and cut to its recorded
    // size when the backup is encrypted, a piece at a time (for media of any size); false as
    // for ReadContent or when a write fails. On false, the target may hold part of it.
    bool CopyContent(const ManifestRecord& entry, int targetFd) const;
    // The entry whose stored name is `hashName`; null when none.
    const ManifestRecord* FindByStoredName(std::string_view hashName) const;

    // Marks the backup encrypted, before Parse: its content is read only after Unlock.
    void SetEncrypted(bool value) { encrypted = value; }
    bool Encrypted() const { return encrypted; }
    // True when the backup is not encrypted or has been unlocked.
    bool Readable() const { return !encrypted || keys != nullptr; }
    // Opens an encrypted backup with its password, `keyBag` and `manifestKey` (empty when
    // Manifest.plist has none) as Manifest.plist holds them: an UnlockResult. The password is
    // not kept; the class keys stay in secure memory until the manifest goes.
    int Unlock(const char* password, const std::string& keyBag, const std::string& manifestKey);

    // Why the manifest (or the backup's description beside it) cannot be read; empty when
    // it can.
    const std::string& UnreadableReason() const { return unreadable; }
    void SetUnreadable(const std::string& reason) { unreadable = reason; }
    // True when the entries stopped at a damaged part of the manifest (those before it are
    // kept).
    bool Damaged() const { return damaged; }

    // The backup folder, ending in "/".
    const std::string& FolderPath() const { return folderPath; }
    // Every entry in file order.
    const std::vector<const ManifestRecord*>& Entries() const { return entries; }
    // Path to the last entry of that path (made on first use).
    const PathIndexMap& PathIndex() const;

    // The first entry, in file order, whose path equals `path` exactly; null when none.
    const ManifestRecord* FindFirstByPath(std::string_view path) const;
    // The last entry of that path (the one the index holds); null when none.
    const ManifestRecord* FindByIndex(std::string_view path) const;
    // The first entry, in file order, of exactly that domain and path; null when none.
    const ManifestRecord* FindFirst(std::string_view domain, std::string_view path) const;
    // Every entry of the domain, in file order.
    std::vector<const ManifestRecord*> EntriesOfDomain(std::string_view domain) const;

  protected:
    // What the layout needs once the class keys are known (Manifest.db decrypts and reads
    // itself here): an UnlockResult.
    virtual int AfterUnlock(const std::string& manifestKey);
    // The class keys; null before Unlock.
    const ClassKeys* Keys() const { return keys.get(); }

    // Appends an entry that the manifest owns and keeps alive as long as itself.
    void AddEntry(const ManifestRecord* entry);
    // Room for `count` entries more.
    void ReserveEntries(size_t count) { entries.reserve(entries.size() + count); }
    // Tells that the entries live in one array from `first` up to `end`, so that Holds is a
    // comparison of addresses.
    void SetEntryBlock(const void* first, const void* end) {
        blockFirst = first;
        blockEnd = end;
    }
    // True when `entry` is one of the entries of this manifest (the very object, not a copy).
    bool Holds(const ManifestRecord& entry) const;

    std::string folderPath;
    std::string unreadable;
    bool damaged = false;
    bool encrypted = false;

  private:
    using NameSet = std::unordered_set<std::string>;
    // CheckContents of wanted[order[first].second] up to wanted[order[end - 1].second]; a
    // listing given for a position (none when `listings` is empty) holds every name of
    // its folder that may be a regular file.
    void CheckRange(const std::vector<const ManifestRecord*>& wanted,
                    const std::vector<std::pair<std::string, size_t>>& order,
                    const std::vector<const NameSet*>& listings, size_t first, size_t end,
                    std::vector<ContentCheck>* out) const;
    // The names of the folder that holds `stored` that may be regular files; null when it
    // cannot be read whole or holds more than `maxNames` names.
    std::unique_ptr<NameSet> ListFolder(const std::string& stored, size_t maxNames) const;
    std::unique_ptr<ClassKeys> keys;
    void BuildFirstIndex() const;
    // The backup folder, opened on the first check of an entry's content and kept open, so
    // that checking many files costs one look at each.
    int FolderDescriptor() const;
    mutable int folderFd = -1;
    mutable std::once_flag folderFdOnce;

    std::vector<const ManifestRecord*> entries;
    const void* blockFirst = nullptr;
    const void* blockEnd = nullptr;
    // The lookups are made on first use, so that reading a manifest costs no more than
    // listing its entries; kinds that never look a path up never pay for them.
    mutable PathIndexMap pathIndex;
    mutable std::once_flag pathIndexOnce;
    // The first entry of each (domain, path).
    mutable EntryTable firstIndex;
    mutable std::once_flag firstIndexOnce;
    // The first entry of each stored name.
    mutable EntryTable storedNames;
    mutable std::once_flag storedNamesOnce;
};

// The lowercase hexadecimal SHA-1 of domain + "-" + path.
std::string BackupFileName(std::string_view domain, std::string_view path);
// The same written into `out` (40 characters, no terminator).
void WriteBackupFileName(std::string_view domain, std::string_view path, char* out);

#endif
