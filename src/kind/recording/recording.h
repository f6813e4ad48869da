// Voice memos: the memos of the recordings database of older device software, each matched
// to its backed-up audio file by name, or the memos of the newer cloud recordings database
// with the file its row names (the newer when the backup holds both).
#ifndef KIND_RECORDING_RECORDING_H
#define KIND_RECORDING_RECORDING_H

#include <memory>
#include <string>
#include <vector>

#include "kind/kind.h"

class VoiceMemos : public TavBase {
  public:
    std::string date;
    std::string duration;
    std::string name;  // as the database stores it; never used to build a path
    std::string path;  // the backed-up audio file, empty when none was found
    uint64_t size = 0;
    // The manifest domain and path of that file, and its record's modification time
    // (Unix seconds, 0 when unknown).
    std::string domain;
    std::string queryPath;
    int64_t modified = 0;
};

class Recording : public Kind {
  public:
    // Every memo in row order, with or without its file; null when there is none. The flag
    // is ignored.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of memos, read once as for Query.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;

  private:
    void Load(Manifest* source);
    void ReadDatabase(Manifest* source);
    void MatchFiles(Manifest* source);
    bool ReadCloudRecordings(Manifest* source);

    std::vector<std::unique_ptr<VoiceMemos>> memos;
};

#endif
