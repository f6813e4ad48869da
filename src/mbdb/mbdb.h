// The manifest of a backup in the older layout (Manifest.mbdb): every backed-up file with its
// domain, its path and the name under which the backup folder stores it, in one flat folder.
// The file's bytes are kept as read; each record is a view into them, decoded on demand.
#ifndef MBDB_MBDB_H
#define MBDB_MBDB_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mbdb/manifest.h"

class Mbdb : public Manifest {
  public:
    // One entry of the file: its texts are views into the manifest's bytes, its other fields
    // read from them when asked for. Valid as long as the manifest.
    class MBFileRecord : public ManifestRecord {
      public:
        struct Property {
            std::string name;
            std::string value;  // as text, or upper hex when it holds other bytes
        };

        std::string_view LinkTarget() const;
        // The data hash as text, or upper hex when it holds other bytes.
        std::string DataHash() const;
        // The encryption key as text, or upper hex when it holds other bytes.
        std::string EncryptionKey() const;
        // The same key as the manifest stores it.
        std::string_view EncryptionKeyBytes() const;
        uint16_t Mode() const;
        uint64_t Inode() const;
        uint32_t UserID() const;
        uint32_t GroupID() const;
        // Unix seconds.
        uint32_t ModifiedTime() const;
        uint32_t AccessedTime() const;
        uint32_t ChangedTime() const;
        uint64_t Length() const;
        uint8_t Flags() const;
        std::vector<Property> Properties() const;

      private:
        friend class Mbdb;
        // The record's bytes after its path (link target, hashes, fixed block, properties),
        // all checked to be there when the record was read.
        const unsigned char* rest = nullptr;
        const unsigned char* restEnd = nullptr;
        const unsigned char* Fixed() const;
    };

    Mbdb() = default;
    ~Mbdb() override = default;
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
    const std::vector<MBFileRecord>& Records() const { return records; }

    // Reads manifest bytes already in memory (a copy is kept; the body of Parse).
    bool ParseBytes(const unsigned char* data, size_t size);

  private:
    // Reads the records of `bytes`, whose first `size` bytes hold the file.
    bool ParseOwned(std::unique_ptr<unsigned char[]> bytes, size_t size);

    std::unique_ptr<unsigned char[]> bytes_;
    std::vector<char> storedNames_;  // 40 hex digits per record, in record order
    std::vector<MBFileRecord> records;
};

#endif
