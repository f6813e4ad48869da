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

#include "domain/kind_obj.h"
#include "domain/task_link.h"

namespace harvest {

// The work of one thumbnail worker. Belongs to the run function, which deletes it.
struct ThumbnailTask {
    std::shared_ptr<const RecordList> photos;  // Photo records, shared with the Device
    std::shared_ptr<TaskLink> link;
};

// Payload of thread event 12: the thumbnails of photos first to last (inclusive) as images.
// An invalid image stands for a file that could not be read as a picture.
struct ThumbnailBatch {
    int first = 0;
    int last = -1;
    std::vector<wxImage> images;
};

// Static operations only; never instantiated.
class ThumbnailWorker {
  public:
    // Worker: makes a thumbnail image of each of the task's photos and sends thread event 12
    // per batch of 20 (text "first:last") with a ThumbnailBatch, then event 13; stops when
    // the link is cancelled. Makes no bitmap. Takes and deletes the ThumbnailTask.
    static void Run(void* task);
    // Window thread, on event 12: puts the batch's images as bitmaps into `bitmaps` at the
    // photos' positions (each bitmap on its own, so that cells may point at it) (the theme's
    // placeholder for an unreadable file), growing it as needed, and hands the batch back without
    // its images; null when the event carries no batch.
    static std::shared_ptr<ThumbnailBatch> TakeBatch(
        wxThreadEvent& event, std::vector<std::unique_ptr<wxBitmap>>* bitmaps);
    // The size that fits a width x height picture into 100 x 100, keeping its aspect; no
    // side is less than 1.
    static wxSize ThumbnailSize(int width, int height);
};

}  // namespace harvest

#endif
