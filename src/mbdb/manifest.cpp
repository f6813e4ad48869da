// The layout-independent lookups of a manifest.
#include "mbdb/manifest.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <exception>
#include <functional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

uint64_t TextHash(std::string_view text) {
    return std::hash<std::string_view>()(text);
}

// One hash of a (domain, path) pair, its halves well mixed (the table takes its slot from
// the low half and its tag from the high one).
uint64_t PairHash(std::string_view domain, std::string_view path) {
    uint64_t h = TextHash(domain) * 0x9E3779B97F4A7C15ull ^ TextHash(path);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

uint64_t NameHash(std::string_view name) {
    return PairHash(std::string_view(), name);
}

}  // namespace

void EntryTable::Reset(size_t count) {
    // At most two thirds full, so that a probe stays short.
    size_t size = 16;
    while (size < count + count / 2 + 1) {
        size <<= 1;
    }
    slots_.assign(size, Slot());
    mask_ = size - 1;
}

void Manifest::AddEntry(const ManifestRecord* entry) {
    entries.push_back(entry);
}

const Manifest::PathIndexMap& Manifest::PathIndex() const {
    std::call_once(pathIndexOnce, [this] {
        pathIndex.reserve(entries.size());
        for (const ManifestRecord* entry : entries) {
            pathIndex[entry->path] = entry;
        }
    });
    return pathIndex;
}

int Manifest::OpenContent(const ManifestRecord& entry, FileCheck* check) const {
    const std::string path = BackedUpFilePath(entry);
    // Every layout keeps content below its folder; the part after it is what is checked.
    if (path.size() <= folderPath.size() || path.compare(0, folderPath.size(), folderPath) != 0) {
        if (check != nullptr) {
            *check = FileCheck::kMissing;
        }
        return -1;
    }
    return OpenInsideFolder(folderPath, path.substr(folderPath.size()), check);
}

Manifest::~Manifest() {
    if (folderFd >= 0) {
        close(folderFd);
    }
}

int Manifest::FolderDescriptor() const {
    std::call_once(folderFdOnce, [this] {
        if (!folderPath.empty()) {
            folderFd = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    });
    return folderFd;
}

bool Manifest::HasContent(const ManifestRecord& entry, uint64_t* size) const {
    const std::string path = BackedUpFilePath(entry);
    if (path.size() <= folderPath.size() || path.compare(0, folderPath.size(), folderPath) != 0) {
        return false;
    }
    const std::string stored = path.substr(folderPath.size());
    const int folder = FolderDescriptor();
    if (!(folder >= 0 ? RegularFileInsideFolder(folder, stored, size)
                      : RegularFileInside(folderPath, stored, size))) {
        return false;
    }
    if (encrypted && size != nullptr) {
        // The stored copy is padded; the size that counts is the decrypted one.
        ManifestDetails details;
        if (!Details(entry, &details)) {
            return false;
        }
        *size = details.size;
    }
    return true;
}

void Manifest::CheckRange(const std::vector<const ManifestRecord*>& wanted,
                          const std::vector<std::pair<std::string, size_t>>& order,
                          const std::vector<const NameSet*>& listings, size_t first, size_t end,
                          std::vector<ContentCheck>* out) const {
    const int folder = FolderDescriptor();
    // The folder of the entries last checked, open while the next ones share it.
    std::string openFolder;
    int dir = -1;
    for (size_t i = first; i < end; ++i) {
        const std::string& stored = order[i].first;
        const ManifestRecord& entry = *wanted[order[i].second];
        ContentCheck& check = (*out)[order[i].second];
        const size_t slash = stored.rfind('/');
        const size_t folderPart = slash == std::string::npos ? 0 : slash;
        std::string last;
        if (dir < 0 || stored.compare(0, folderPart, openFolder) != 0 ||
            openFolder.size() != folderPart) {
            if (dir >= 0) {
                close(dir);
            }
            dir = OpenParentInside(folder, stored, &last);
            openFolder.assign(stored, 0, folderPart);
        } else {
            last.assign(stored, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
        }
        // A name the folder's listing lacks is missing without a look; any other is looked
        // at as ever.
        const NameSet* listing = listings.empty() ? nullptr : listings[i];
        if (listing != nullptr && listing->count(last) == 0) {
            continue;
        }
        uint64_t size = 0;
        if (dir < 0 || last.find('/') != std::string::npos ||
            !RegularFileInsideFolder(dir, last, &size)) {
            continue;
        }
        ManifestDetails details;
        const bool detailed = Details(entry, &details);
        if (encrypted) {
            // The stored copy is padded; the size that counts is the decrypted one.
            if (!detailed) {
                continue;
            }
            size = details.size;
        }
        check.found = true;
        check.path = folderPath + stored;
        check.size = size;
        check.modified = detailed ? details.lastModified : 0;
    }
    if (dir >= 0) {
        close(dir);
    }
}

std::unique_ptr<Manifest::NameSet> Manifest::ListFolder(const std::string& stored,
                                                        size_t maxNames) const {
    std::string last;
    const int dir = OpenParentInside(FolderDescriptor(), stored, &last);
    if (dir < 0) {
        return nullptr;
    }
    struct stat st;
    // A folder of ext4 and its like takes some 40 bytes a name of 40 characters: one much
    // larger than the names that would be saved a look is not read.
    if (fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) / 40 > maxNames) {
        close(dir);
        return nullptr;
    }
    DIR* folder = fdopendir(dir);  // takes the descriptor over
    if (folder == nullptr) {
        close(dir);
        return nullptr;
    }
    auto names = std::make_unique<NameSet>();
    errno = 0;
    while (const dirent* item = readdir(folder)) {
        // A link, folder, FIFO, device or socket is no copy; a type the file system does not
        // tell is looked at.
        if (item->d_type == DT_REG || item->d_type == DT_UNKNOWN) {
            names->emplace(item->d_name);
        }
        if (names->size() > maxNames) {
            break;
        }
    }
    const bool whole = errno == 0 && names->size() <= maxNames;
    closedir(folder);
    return whole ? std::move(names) : nullptr;
}

std::vector<ContentCheck> Manifest::CheckContents(
    const std::vector<const ManifestRecord*>& wanted) const {
    std::vector<ContentCheck> out(wanted.size());
    if (FolderDescriptor() < 0) {
        // The folder cannot be opened once: each entry is looked at by its path.
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (wanted[i] == nullptr || !HasContent(*wanted[i], &out[i].size)) {
                out[i].size = 0;
                continue;
            }
            out[i].found = true;
            out[i].path = BackedUpFilePath(*wanted[i]);
            ManifestDetails details;
            if (Details(*wanted[i], &details)) {
                out[i].modified = details.lastModified;
            }
        }
        return out;
    }
    // The part below the folder of each entry's content, those of one sub-folder together.
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(wanted.size());
    bool nested = false;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == nullptr) {
            continue;
        }
        std::string path = BackedUpFilePath(*wanted[i]);
        // Every layout keeps content below its folder; the part after it is what is checked.
        if (path.size() <= folderPath.size() ||
            path.compare(0, folderPath.size(), folderPath) != 0) {
            continue;
        }
        order.emplace_back(path.substr(folderPath.size()), i);
        nested = nested || order.back().first.find('/') != std::string::npos;
    }
    const auto folderOf = [](const std::string& stored) {
        const size_t slash = stored.rfind('/');
        return std::string_view(stored).substr(0, slash == std::string::npos ? 0 : slash);
    };
    if (nested) {
        // By sub-folder only; the order within one does not matter.
        std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
            return folderOf(a.first) < folderOf(b.first);
        });
    }
    // Where most entries of a large sub-folder turn out missing (as when a backup left most
    // files of a kind out), the folder's names are read once, so that the missing ones cost
    // no look each: some entries of each such folder are checked first to tell.
    std::vector<const NameSet*> listings;
    std::vector<std::unique_ptr<NameSet>> listed;
    std::vector<char> sampled;
    constexpr size_t kSample = 64;
    for (size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        const std::string_view folderPart = folderOf(order[begin].first);
        end = begin + 1;
        while (end < order.size() && folderOf(order[end].first) == folderPart) {
            ++end;
        }
        if (end - begin < 4 * kSample) {
            continue;
        }
        // Entries spread over the folder's share, as the first ones may all be there.
        const std::vector<const NameSet*> none;
        if (sampled.empty()) {
            sampled.assign(order.size(), 0);
        }
        size_t missing = 0;
        const size_t step = (end - begin) / kSample;
        for (size_t k = 0; k < kSample; ++k) {
            const size_t i = begin + k * step;
            CheckRange(wanted, order, none, i, i + 1, &out);
            sampled[i] = 1;
            missing += out[order[i].second].found ? 0 : 1;
        }
        if (missing * 2 < kSample) {
            continue;
        }
        // Worth it while the folder holds not many more names than are missing.
        const size_t expected = (end - begin - kSample) * missing / kSample;
        std::unique_ptr<NameSet> names = ListFolder(order[begin].first, 8 * expected);
        if (names == nullptr) {
            continue;
        }
        if (listings.empty()) {
            listings.assign(order.size(), nullptr);
        }
        for (size_t i = begin; i < end; ++i) {
            listings[i] = names.get();
        }
        listed.push_back(std::move(names));
    }
    if (!sampled.empty()) {
        // The sampled entries are answered; the rest go on below.
        size_t kept = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (sampled[i] != 0) {
                continue;
            }
            if (kept != i) {
                order[kept] = std::move(order[i]);
                if (!listings.empty()) {
                    listings[kept] = listings[i];
                }
            }
            ++kept;
        }
        order.resize(kept);
        if (!listings.empty()) {
            listings.resize(kept);
        }
    }
    // A thread for each few thousand entries, on the cores there are: a check is a system
    // call and the details of an entry may be a decoding, both independent of the others.
    constexpr size_t kPerThread = 2048;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min({cores, size_t{8}, (order.size() + kPerThread - 1) / kPerThread});
    if (threads <= 1) {
        CheckRange(wanted, order, listings, 0, order.size(), &out);
        return out;
    }
    std::vector<std::thread> workers;
    std::vector<char> failed(threads, 0);
    const size_t share = (order.size() + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t) {
        const size_t first = std::min(order.size(), t * share);
        const size_t end = std::min(order.size(), first + share);
        try {
            workers.emplace_back([&, t, first, end] {
                try {
                    CheckRange(wanted, order, listings, first, end, &out);
                } catch (...) {
                    failed[t] = 1;
                }
            });
        } catch (...) {
            failed[t] = 1;  // no thread to be had: checked here below
        }
    }
    // The workers are joined whatever happens here, before anything they use goes.
    std::exception_ptr fault;
    try {
        CheckRange(wanted, order, listings, 0, std::min(order.size(), share), &out);
    } catch (...) {
        fault = std::current_exception();
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (fault) {
        std::rethrow_exception(fault);
    }
    for (size_t t = 1; t < threads; ++t) {
        if (failed[t] != 0) {
            const size_t first = std::min(order.size(), t * share);
            CheckRange(wanted, order, listings, first, std::min(order.size(), first + share), &out);
        }
    }
    return out;
}

ContentBytes::~ContentBytes() {
    sqlite3_free(data_);
}

bool ContentBytes::Allocate(size_t size) {
    sqlite3_free(data_);
    size_ = 0;
    // One byte at least, so that empty content is still a buffer.
    data_ = static_cast<unsigned char*>(sqlite3_malloc64(size == 0 ? 1 : size));
    if (data_ == nullptr) {
        return false;
    }
    size_ = size;
    return true;
}

unsigned char* ContentBytes::Release() {
    unsigned char* data = data_;
    data_ = nullptr;
    size_ = 0;
    return data;
}

bool Manifest::ReadContent(const ManifestRecord& entry, size_t maxBytes, ContentBytes* out,
                           FileCheck* check) const {
    FileCheck found = FileCheck::kMissing;
    const int fd = OpenContent(entry, &found);
    if (check != nullptr) {
        *check = found;
    }
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool read = fstat(fd, &st) == 0 && st.st_size >= 0 &&
                static_cast<uint64_t>(st.st_size) <= maxBytes &&
                out->Allocate(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (read && done < out->Size()) {
        const ssize_t n = ::read(fd, out->Data() + done, out->Size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            read = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (!read) {
        out->SetSize(0);
        return false;
    }
    if (!encrypted) {
        return true;
    }
    // An encrypted backup: the record's key, unwrapped with its class's key, decrypts the
    // padded copy, which is cut to the record's size.
    ManifestDetails details;
    SecureBytes fileKey;
    if (keys == nullptr || !Details(entry, &details)) {
        out->SetSize(0);
        return false;
    }
    if (out->Size() == 0 && details.size == 0) {
        return true;  // an empty file is stored empty
    }
    size_t kept = 0;
    if (keys->UnwrapFileKey(details.encryptionKey, &fileKey) != UnwrapResult::kUnwrapped ||
        !DecryptInPlace(fileKey, out->Data(), out->Size(), details.size, &kept)) {
        out->SetSize(0);
        return false;
    }
    out->SetSize(kept);
    return true;
}

namespace {

// Writes all of `size` bytes to `fd`; false when a write fails.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads up to `size` bytes, stopping early only at the end of the file; -1 on a failed read.
ssize_t ReadFull(int fd, unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// The piece copied at a time: a multiple of the AES block.
constexpr size_t kCopyPiece = size_t{1} << 20;

}  // namespace

bool Manifest::CopyContent(const ManifestRecord& entry, int targetFd) const {
    ManifestDetails details;
    SecureBytes fileKey;
    if (encrypted && (keys == nullptr || !Details(entry, &details))) {
        return false;
    }
    const int fd = OpenContent(entry);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    std::vector<unsigned char> piece(kCopyPiece);
    bool copied = fstat(fd, &st) == 0 && st.st_size >= 0;
    const auto stored = static_cast<uint64_t>(copied ? st.st_size : 0);
    CbcDecryptor decryptor;
    if (copied && encrypted && stored > 0) {
        // The padded copy holds at least one byte of padding beyond the recorded size.
        copied = stored % 16 == 0 && details.size < stored &&
                 keys->UnwrapFileKey(details.encryptionKey, &fileKey) == UnwrapResult::kUnwrapped &&
                 decryptor.Start(fileKey);
    } else if (copied && encrypted) {
        copied = details.size == 0;  // an empty file is stored empty
    }
    uint64_t offset = 0;
    while (copied && offset < stored) {
        const ssize_t n = ReadFull(fd, piece.data(), piece.size());
        if (n <= 0 || static_cast<uint64_t>(n) > stored - offset) {
            copied = false;  // a read failed, or the file changed size while read
            break;
        }
        const auto length = static_cast<size_t>(n);
        size_t keep = length;
        if (encrypted) {
            if (length % 16 != 0 || !decryptor.Decrypt(piece.data(), length)) {
                copied = false;
                break;
            }
            const bool last = offset + length == stored;
            size_t pad = 0;
            // The last piece is written only once its padding is found whole.
            if (last &&
                (!PaddingValid(piece.data() + length - 16, &pad) || details.size > stored - pad)) {
                copied = false;
                break;
            }
            keep = offset >= details.size
                       ? 0
                       : static_cast<size_t>(std::min<uint64_t>(length, details.size - offset));
        }
        copied = WriteAll(targetFd, piece.data(), keep);
        offset += length;
    }
    close(fd);
    return copied && offset == stored;
}

const ManifestRecord* Manifest::FindByStoredName(std::string_view hashName) const {
    std::call_once(storedNamesOnce, [this] {
        storedNames.Reset(entries.size());
        std::vector<uint64_t> hashes(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            hashes[i] = NameHash(entries[i]->hashName);
        }
        storedNames.AddAllFirst(hashes, [&](size_t other, size_t adding) {
            return entries[other]->hashName == entries[adding]->hashName;
        });
    });
    const int64_t found = storedNames.Find(NameHash(hashName), [&](size_t position) {
        return entries[position]->hashName == hashName;
    });
    return found < 0 ? nullptr : entries[static_cast<size_t>(found)];
}

int Manifest::Unlock(const char* password, const std::string& keyBag,
                     const std::string& manifestKey) {
    if (!encrypted || keys != nullptr) {
        return kUnlockReadable;
    }
    KeyBag bag;
    if (!ParseKeyBag(reinterpret_cast<const uint8_t*>(keyBag.data()), keyBag.size(), &bag)) {
        return kUnlockKeysUnreadable;
    }
    SecureBytes passwordKey;
    if (password == nullptr ||
        !DerivePasswordKey(password, std::strlen(password), bag, &passwordKey)) {
        return kUnlockKeysUnreadable;
    }
    auto unlocked = std::make_unique<ClassKeys>();
    switch (unlocked->Unlock(bag, passwordKey)) {
        case UnwrapResult::kUnwrapped:
            break;
        case UnwrapResult::kIntegrity:
            return kUnlockWrongPassword;
        case UnwrapResult::kBadInput:
            return kUnlockKeysUnreadable;
    }
    keys = std::move(unlocked);
    const int result = AfterUnlock(manifestKey);
    if (result != kUnlockReadable) {
        keys.reset();
    }
    return result;
}

int Manifest::AfterUnlock(const std::string&) {
    return kUnlockReadable;
}

std::string Manifest::CheckedContentPath(const ManifestRecord& entry) const {
    return HasContent(entry) ? BackedUpFilePath(entry) : std::string();
}

bool Manifest::Details(const ManifestRecord&, ManifestDetails*) const {
    return false;
}

bool Manifest::Holds(const ManifestRecord& entry) const {
    const std::less<const void*> before;
    if (blockFirst != nullptr) {
        return !before(&entry, blockFirst) && before(&entry, blockEnd);
    }
    for (const ManifestRecord* own : entries) {
        if (own == &entry) {
            return true;
        }
    }
    return false;
}

const ManifestRecord* Manifest::FindFirstByPath(std::string_view path) const {
    for (const ManifestRecord* entry : entries) {
        if (entry->path == path) {
            return entry;
        }
    }
    return nullptr;
}

const ManifestRecord* Manifest::FindByIndex(std::string_view path) const {
    const PathIndexMap& index = PathIndex();
    auto found = index.find(path);
    return found == index.end() ? nullptr : found->second;
}

void Manifest::BuildFirstIndex() const {
    std::call_once(firstIndexOnce, [this] {
        firstIndex.Reset(entries.size());
        std::vector<uint64_t> hashes(entries.size());
        const auto hashRange = [&](size_t first, size_t end) {
            for (size_t i = first; i < end; ++i) {
                hashes[i] = PairHash(entries[i]->domain, entries[i]->path);
            }
        };
        // The hashes of a large manifest are shared among a few threads; the table is filled
        // in order on this one, so that the first of equal keys is the one kept.
        constexpr size_t kPerThread = 32768;
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t threads = std::min({cores, size_t{4}, entries.size() / kPerThread});
        std::vector<std::thread> workers;
        const size_t share = threads > 1 ? (entries.size() + threads - 1) / threads : entries.size();
        size_t done = share;
        for (size_t t = 1; t < threads; ++t) {
            const size_t first = t * share;
            const size_t end = std::min(entries.size(), first + share);
            try {
                workers.emplace_back(hashRange, first, end);
                done = end;
            } catch (...) {
                break;  // no thread to be had: the rest is hashed here
            }
        }
        hashRange(0, std::min(share, entries.size()));
        for (std::thread& worker : workers) {
            worker.join();
        }
        hashRange(done, entries.size());
        firstIndex.AddAllFirst(hashes, [&](size_t other, size_t adding) {
            return entries[other]->path == entries[adding]->path &&
                   entries[other]->domain == entries[adding]->domain;
        });
    });
}

const ManifestRecord* Manifest::FindFirst(std::string_view domain, std::string_view path) const {
    BuildFirstIndex();
    const int64_t found = firstIndex.Find(PairHash(domain, path), [&](size_t position) {
        return entries[position]->path == path && entries[position]->domain == domain;
    });
    return found < 0 ? nullptr : entries[static_cast<size_t>(found)];
}

std::vector<const ManifestRecord*> Manifest::EntriesOfDomain(std::string_view domain) const {
    std::vector<const ManifestRecord*> found;
    for (const ManifestRecord* entry : entries) {
        if (entry->domain == domain) {
            found.push_back(entry);
        }
    }
    return found;
}
