// Safari bookmarks and browsing history, read again on every query.
#ifndef KIND_SAFARI_HISTORY_H
#define KIND_SAFARI_HISTORY_H

#include <string>

#include "kind/kind.h"

class History : public Kind {
  public:
    // The bookmarks and history entries of every source met in the manifest, in manifest
    // order; always an array (empty when nothing was found). The flag is ignored.
    plist_t Query(Manifest* manifest, int32_t flag) override;

  private:
    static void ReadBookmarks(const Manifest* manifest, const ManifestRecord* entry,
                              plist_t result);
    static void ReadHistory(const Manifest* manifest, const ManifestRecord* entry,
                            plist_t result);
    static void ReadHistoryDatabase(const Manifest* manifest, const ManifestRecord* entry,
                                    plist_t result);
};

#endif
