// Notes with their dates, titles and bodies: the notes database of older device software
// or the note store of newer software, whichever the backup holds (the newer when it holds
// both).
#ifndef KIND_NOTE_NOTE_H
#define KIND_NOTE_NOTE_H

#include "kind/kind.h"

class Note : public Kind {
  public:
    // One entry per note in row order; an empty array when nothing could be read, never
    // null. Keeps nothing between calls.
    plist_t Query(Manifest* manifest, int32_t flag) override;
    // The number of notes Query gives, its rows stepped without decoding a body.
    int32_t CountItems(Manifest* manifest, int32_t flag) override;
};

#endif
