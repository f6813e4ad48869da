// The thumbnail worker of the picture kinds: makes a small image of each photo of a list on
// a worker thread, and turns the images into bitmaps on the window thread (GTK objects
// belong to the window thread).
#ifndef WINDOW_CONTENT_THUMBNAIL_WORKER_H
#define WINDOW_CONTENT_THUMBNAIL_WORKER_H

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "common/task_thread.h"
#include "domain/kind_obj.h"

namespace harvest {

// Payload of thread event 12: the thumbnails of photos first to last (inclusive) as images.
// An invalid image stands for a file that could not be read as a picture (a movie that gives
// none has its play tile instead).
struct ThumbnailBatch {
    int first = 0;
    int last = -1;
    std::vector<wxImage> images;
};

// Static operations only; never instantiated.
class ThumbnailWorker {
  public:
    // Task: makes a thumbnail image of each of the photos (Photo records, shared with the
    // Device; their files are read only through the list's backup record, into memory, and
    // decoded only as JPEG, PNG, GIF or HEIC of a bounded size) on `workers` threads (this
    // one among them) and sends thread event 12 per batch of 20 (text "first:last") with a
    // ThumbnailBatch, batches in the order of the photos, then event 13; stops when the task
    // is cancelled, sending no event 13 then. Every helper thread has ended when this
    // returns. Makes no bitmap.
    static void Run(TaskControl& task, const std::shared_ptr<const RecordList>& photos,
                    unsigned workers = PoolSize());
    // One worker per core, at least one.
    static unsigned PoolSize();
    // Window thread, on event 12: puts the batch's images as bitmaps into `bitmaps` at the
    // photos' positions (each bitmap on its own, so that cells may point at it) (the theme's
    // placeholder for an unreadable file), growing it as needed, and hands the batch back without
    // its images; null when the event carries no batch.
    static std::shared_ptr<ThumbnailBatch> TakeBatch(
        wxThreadEvent& event, std::vector<std::unique_ptr<wxBitmap>>* bitmaps);
    // The same for a batch already taken out of its event.
    static void PutBatch(ThumbnailBatch* batch, std::vector<std::unique_ptr<wxBitmap>>* bitmaps);
    // True for the file name of a movie (a video or the movie half of a Live Photo), told by
    // its extension: .MOV, .MP4, .M4V, .3GP, .AVI in any case.
    static bool IsMovieName(const wxString& fileName);
    // The tile of a movie whose picture cannot be had: a dark frame of `size` with a round
    // play mark in its middle. Any thread (an image, no bitmap).
    static wxImage PlayTile(const wxSize& size);
    // The size that fits a width x height picture into 100 x 100, keeping its aspect; no
    // side is less than 1.
    static wxSize ThumbnailSize(int width, int height);
};

}  // namespace harvest

#endif
