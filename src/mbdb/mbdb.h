// The manifest of a backup in the older layout (Manifest.mbdb): every backed-up file with its
// domain, its path and the name under which the backup folder stores it, in one flat folder.
#ifndef MBDB_MBDB_H
#define MBDB_MBDB_H

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "mbdb/manifest.h"
#include "util/tav_base.h"

class Mbdb : public Manifest {
  public:
    class MBFileRecord : public TavBase, public ManifestRecord {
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

        std::string linkTarget;
        std::string dataHash;
        std::string encryptionKey;       // as text, or upper hex when it holds other bytes
        std::string encryptionKeyBytes;  // the same key as the manifest stores it
        uint16_t mode = 0;
        uint32_t inodeHigh = 0;
        uint32_t inodeLow = 0;
        uint32_t uid = 0;
        uint32_t gid = 0;
        struct tm mtime;
        struct tm atime;
        struct tm ctime;
        uint32_t size = 0;    // the low 32 bits of the length
        uint64_t length = 0;  // the whole length
        uint8_t flags = 0;
        uint8_t propertyCount = 0;
        Property* properties = nullptr;  // propertyCount entries, or null
    };

    using RecordList = std::list<MBFileRecord*>;

    Mbdb();
    ~Mbdb() override;
    Mbdb(const Mbdb&) = delete;
    Mbdb& operator=(const Mbdb&) = delete;

    // Reads folder + "Manifest.mbdb"; true when its header is right, even if the entries
    // stop early. Called once.
    bool Parse(const std::string& folder) override;
    // Where the backup folder keeps the content of a record: the folder itself.
    std::string BackedUpFilePath(const ManifestRecord& record) const override;
    // The fields of one of this manifest's records. The layout keeps the protection class in
    // its flag byte and its extended attributes as the records' properties.
    bool Details(const ManifestRecord& record, ManifestDetails* out) const override;

    // Every record in the order of the file.
    const RecordList& Records() const { return records; }

    // Reads manifest bytes already in memory (the body of Parse).
    bool ParseBytes(const unsigned char* data, size_t size);

  private:
    RecordList records;
};

#endif
