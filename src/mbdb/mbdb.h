// The manifest of a backup: every backed-up file with its domain, its path and the name
// under which the backup folder stores it. Kinds find their files only through this class.
#ifndef MBDB_MBDB_H
#define MBDB_MBDB_H

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "util/tav_base.h"

class Mbdb : public TavBase {
  public:
    class MBFileRecord : public TavBase {
      public:
        class Property : public TavBase {
          public:
            std::string name;
            std::string value;
        };

        MBFileRecord();
        ~MBFileRecord() override;
        MBFileRecord(const MBFileRecord&) = delete;
        MBFileRecord& operator=(const MBFileRecord&) = delete;

        std::string hashName;
        std::string domain;
        std::string path;
        std::string linkTarget;
        std::string dataHash;
        std::string encryptionKey;
        uint16_t mode = 0;
        uint32_t inodeHigh = 0;
        uint32_t inodeLow = 0;
        uint32_t uid = 0;
        uint32_t gid = 0;
        struct tm mtime;
        struct tm atime;
        struct tm ctime;
        uint32_t size = 0;
        uint8_t flags = 0;
        uint8_t propertyCount = 0;
        Property* properties = nullptr;  // propertyCount entries, or null
    };

    using RecordList = std::list<MBFileRecord*>;
    using PathIndexMap = std::map<std::string, MBFileRecord*>;

    Mbdb();
    ~Mbdb() override;
    Mbdb(const Mbdb&) = delete;
    Mbdb& operator=(const Mbdb&) = delete;

    // Reads folder + "Manifest.mbdb"; true when its header is right, even if the entries
    // stop early. Called once.
    bool Parse(const std::string& folder);

    std::string FolderPath() const { return folderPath; }
    // Every record in the order of the file.
    const RecordList& Records() const { return records; }
    // Path to the last record of that path.
    const PathIndexMap& PathIndex() const { return pathIndex; }

    // The first record, in file order, whose path equals `path` exactly; null when none.
    const MBFileRecord* FindFirstByPath(const std::string& path) const;
    // The last record of that path (the one the index holds); null when none.
    const MBFileRecord* FindByIndex(const std::string& path) const;
    // Where the backup folder keeps the content of a record.
    std::string BackedUpFilePath(const MBFileRecord& record) const;

    // Reads manifest bytes already in memory (the body of Parse).
    bool ParseBytes(const unsigned char* data, size_t size);

  private:
    std::string folderPath;
    RecordList records;
    PathIndexMap pathIndex;
};

// The lowercase hexadecimal SHA-1 of domain + "-" + path.
std::string BackupFileName(const std::string& domain, const std::string& path);

#endif
