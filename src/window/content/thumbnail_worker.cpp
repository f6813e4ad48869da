#include "window/content/thumbnail_worker.h"

#include <algorithm>
#include <utility>

#include "common/events.h"
#include "common/image_util.h"
#include "common/picture_decode.h"

namespace harvest {

namespace {

constexpr int kBatchSize = 20;
constexpr int kSide = 100;

// The thumbnail image of one photo; invalid when its file is no regular file of the backup,
// or no picture of a trusted format and a bounded size.
wxImage ImageOf(BackupRecord* backup, const Photo* photo) {
    if (photo == nullptr || photo->path.empty()) {
        return wxImage();
    }
    // A copy: converting the path fills a cache inside the string, and the window thread
    // reads the same record.
    const wxString path(photo->path.wc_str());
    std::string bytes;
    if (!ReadBackedUpBytes(backup, std::string(path.utf8_str()), &bytes)) {
        return wxImage();
    }
    // Decoded no larger than the thumbnail needs (a JPEG at a fraction of its size).
    wxImage image = DecodePicture(bytes, kSide);
    if (!image.IsOk()) {
        return wxImage();
    }
    const wxSize size = ThumbnailWorker::ThumbnailSize(image.GetWidth(), image.GetHeight());
    return image.Scale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_NORMAL);
}

}  // namespace

wxSize ThumbnailWorker::ThumbnailSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return wxSize(kSide, kSide);
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    int thumbWidth = kSide;
    int thumbHeight = kSide;
    if (100.0f * w / h <= 100.0f) {
        thumbWidth = static_cast<int>(w / (h / 100.0f));
    } else {
        thumbHeight = static_cast<int>(h / (w / 100.0f));
    }
    // A picture of a hair's width still gets a visible thumbnail.
    return wxSize(std::max(thumbWidth, 1), std::max(thumbHeight, 1));
}

void ThumbnailWorker::Run(TaskControl& task, const std::shared_ptr<const RecordList>& photos) {
    const int count = photos ? static_cast<int>(photos->Size()) : 0;
    std::shared_ptr<ThumbnailBatch> batch;
    for (int j = 0; j < count; ++j) {
        if (task.IsCancelled()) {
            return;
        }
        if (!batch) {
            batch = std::make_shared<ThumbnailBatch>();
            batch->first = j;
        }
        batch->images.push_back(
            ImageOf(photos->backup, photos->Get<Photo>(static_cast<size_t>(j))));
        if (static_cast<int>(batch->images.size()) == kBatchSize || j == count - 1) {
            batch->last = j;
            const wxString text = wxString::Format("%d:%d", batch->first, batch->last);
            QueueThreadEvent(task.Target(), kEventThumbnailBatch, std::move(batch), text);
            batch.reset();
        }
    }
    QueueThreadEvent(task.Target(), kEventThumbnailsDone);
}

std::shared_ptr<ThumbnailBatch> ThumbnailWorker::TakeBatch(
    wxThreadEvent& event, std::vector<std::unique_ptr<wxBitmap>>* bitmaps) {
    std::shared_ptr<ThumbnailBatch> batch = TakePayload<ThumbnailBatch>(event);
    if (!batch || bitmaps == nullptr || batch->first < 0) {
        return batch;
    }
    const size_t first = static_cast<size_t>(batch->first);
    if (bitmaps->size() < first + batch->images.size()) {
        bitmaps->resize(first + batch->images.size());
    }
    wxBitmap placeholder;
    for (size_t i = 0; i < batch->images.size(); ++i) {
        const wxImage& image = batch->images[i];
        if (image.IsOk()) {
            (*bitmaps)[first + i] = std::make_unique<wxBitmap>(image);
            continue;
        }
        if (!placeholder.IsOk()) {
            placeholder =
                ImageUtil::GetSkinBitmap("image/content/unload_picture.png", wxBITMAP_TYPE_PNG);
        }
        (*bitmaps)[first + i] =
            placeholder.IsOk() ? std::make_unique<wxBitmap>(placeholder) : nullptr;
    }
    // The images have served; they are not kept beside the bitmaps.
    batch->images.clear();
    return batch;
}

}  // namespace harvest
