// Attachments of the messages database that have a copy in the backup.
#ifndef KIND_SMS_SMS_ATTACHMENT_H
#define KIND_SMS_SMS_ATTACHMENT_H

#include <memory>
#include <string>
#include <vector>

#include "kind/kind.h"

class AttachmentAsset : public TavBase {
  public:
    std::string queryPath;  // the path on the device, relative to the home folder
    std::string path;       // the backed-up copy, empty when the backup has none
    uint64_t size = 0;      // bytes of that copy
    int64_t modified = 0;   // of the copy's manifest record, Unix seconds; 0 when unknown
    int32_t type = 1;       // 0 for an image, 1 for anything else
};

class SmsAttachment : public Kind {
  public:
    // One entry per attachment with a backed-up copy, in row order; null when the database
    // names no attachment. The attachments are read once and kept.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of entries Query would give, from the attachments read once.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;

  private:
    void ReadAssets(Manifest* source);

    std::vector<std::unique_ptr<AttachmentAsset>> assets;
};

#endif
