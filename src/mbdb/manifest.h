// The list of files of a backup, whatever layout the backup uses: every backed-up file with its
// domain, its path and the name under which the backup folder stores it. Kinds find their
// files only through this interface and never learn which layout they read.
#ifndef MBDB_MANIFEST_H
#define MBDB_MANIFEST_H

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "util/tav_base.h"

// One file, folder or link as the manifest lists it.
struct ManifestRecord {
    std::string hashName;  // the stored name: SHA-1 hex of domain + "-" + path
    std::string domain;
    std::string path;
};

class Manifest : public TavBase {
  public:
    using PathIndexMap = std::map<std::string, const ManifestRecord*>;

    Manifest() = default;
    ~Manifest() override = default;
    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    // Reads the manifest of the backup in `folder` (ending in "/"); true when it could be
    // read, even if its entries stop early. Called once.
    virtual bool Parse(const std::string& folder) = 0;
    // Where the backup folder keeps the content of an entry of this manifest.
    virtual std::string BackedUpFilePath(const ManifestRecord& entry) const = 0;

    // The backup folder, ending in "/".
    const std::string& FolderPath() const { return folderPath; }
    // Every entry in file order.
    const std::vector<const ManifestRecord*>& Entries() const { return entries; }
    // Path to the last entry of that path.
    const PathIndexMap& PathIndex() const { return pathIndex; }

    // The first entry, in file order, whose path equals `path` exactly; null when none.
    const ManifestRecord* FindFirstByPath(const std::string& path) const;
    // The last entry of that path (the one the index holds); null when none.
    const ManifestRecord* FindByIndex(const std::string& path) const;
    // The first entry, in file order, of exactly that domain and path; null when none.
    const ManifestRecord* FindFirst(const std::string& domain, const std::string& path) const;
    // Every entry of the domain, in file order.
    std::vector<const ManifestRecord*> EntriesOfDomain(const std::string& domain) const;

  protected:
    // Appends an entry that the manifest owns and keeps alive as long as itself.
    void AddEntry(const ManifestRecord* entry);

    std::string folderPath;

  private:
    void BuildDomainOrder() const;

    std::vector<const ManifestRecord*> entries;
    PathIndexMap pathIndex;
    // Positions in `entries` sorted by (domain, path, position), made on first use.
    mutable std::vector<size_t> domainOrder;
    mutable std::once_flag domainOrderOnce;
};

// The lowercase hexadecimal SHA-1 of domain + "-" + path.
std::string BackupFileName(const std::string& domain, const std::string& path);

#endif
