// Camera roll and photo library: the assets of the photo library database that the backup
// holds a copy of, split into those under a DCIM folder and all others.
#ifndef KIND_PHOTO_PHOTO_H
#define KIND_PHOTO_PHOTO_H

#include <memory>
#include <string>
#include <vector>

#include "kind/kind.h"

class GenericAsset : public TavBase {
  public:
    std::string fileName;   // as the database stores it; never used to build a path
    std::string queryPath;  // the manifest path of the asset's file
    std::string path;       // the backed-up copy, empty when the backup has none
    uint64_t size = 0;
    int64_t modified = 0;  // of the copy's manifest record, Unix seconds; 0 when unknown
    int32_t type = 0;      // 1 under DCIM, 0 otherwise
};

class Photo : public Kind {
  public:
    // The assets whose type equals the flag (1 camera roll, 0 others), in row order; an
    // asset whose copy the backup lacks is kept with an empty path and size 0. Null when
    // the library lists no asset at all.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of entries Query would give for the flag, from the assets read once.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;

  private:
    void Load(Manifest* source);
    void ReadDatabase(Manifest* source);
    void FindCopies(Manifest* source);

    std::vector<std::unique_ptr<GenericAsset>> assets;
};

#endif
