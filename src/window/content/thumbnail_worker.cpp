#include "window/content/thumbnail_worker.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/events.h"
#include "common/image_util.h"
#include "common/picture_decode.h"

namespace harvest {

namespace {

constexpr int kBatchSize = 20;
constexpr int kSide = 100;

// The thumbnail image of one photo; invalid when its file is no regular file of the backup,
// or no picture of a trusted format and a bounded size, unless it is a movie: that gets
// the play tile.
wxImage PictureOf(BackupRecord* backup, const Photo* photo);

wxImage ImageOf(BackupRecord* backup, const Photo* photo) {
    wxImage image = PictureOf(backup, photo);
    if (!image.IsOk() && photo != nullptr && !photo->path.empty() &&
        ThumbnailWorker::IsMovieName(wxString(photo->fileName.wc_str()))) {
        return ThumbnailWorker::PlayTile(wxSize(kSide, kSide * 3 / 4));
    }
    return image;
}

wxImage PictureOf(BackupRecord* backup, const Photo* photo) {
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

bool ThumbnailWorker::IsMovieName(const wxString& fileName) {
    const wxString extension = fileName.AfterLast('.').Lower();
    if (extension == fileName.Lower()) {
        return false;  // no extension at all
    }
    for (const char* movie : {"mov", "mp4", "m4v", "3gp", "avi"}) {
        if (extension == movie) {
            return true;
        }
    }
    return false;
}

wxImage ThumbnailWorker::PlayTile(const wxSize& size) {
    const int width = std::max(size.GetWidth(), 1);
    const int height = std::max(size.GetHeight(), 1);
    wxImage tile(width, height, false);
    unsigned char* data = tile.GetData();
    // A triangle pointing right inside a light disc, on a dark ground.
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double radius = std::min(width, height) * 0.3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            unsigned char shade = 48;
            if (dx * dx + dy * dy <= radius * radius) {
                shade = 230;
                // The triangle: from (-r/3, -r/2) and (-r/3, r/2) to (r/2, 0).
                const double left = -radius / 3;
                const double tip = radius / 2;
                if (dx >= left && dx <= tip) {
                    const double half = (tip - dx) / (tip - left) * (radius / 2);
                    if (dy >= -half && dy <= half) {
                        shade = 48;
                    }
                }
            }
            unsigned char* pixel =
                data +
                (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            pixel[0] = pixel[1] = pixel[2] = shade;
        }
    }
    return tile;
}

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

unsigned ThumbnailWorker::PoolSize() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void ThumbnailWorker::Run(TaskControl& task, const std::shared_ptr<const RecordList>& photos,
                          unsigned workers) {
    const int count = photos ? static_cast<int>(photos->Size()) : 0;
    // Every worker takes the next photo; a batch leaves, in order, once its last photo is
    // made, sent by whichever worker finished it. Each photo is one unit of work between
    // two looks at the cancel flag.
    struct Shared {
        std::atomic<int> next{0};
        std::mutex mutex;
        std::vector<std::shared_ptr<ThumbnailBatch>> batches;  // guarded by mutex
        std::vector<int> made;                                 // photos made per batch
        size_t sent = 0;                                       // batches sent so far
    } shared;
    const size_t batchCount = static_cast<size_t>((count + kBatchSize - 1) / kBatchSize);
    shared.batches.resize(batchCount);
    shared.made.assign(batchCount, 0);
    for (size_t b = 0; b < batchCount; ++b) {
        auto batch = std::make_shared<ThumbnailBatch>();
        batch->first = static_cast<int>(b) * kBatchSize;
        batch->last = std::min(count, batch->first + kBatchSize) - 1;
        batch->images.resize(static_cast<size_t>(batch->last - batch->first + 1));
        shared.batches[b] = std::move(batch);
    }
    const auto work = [&] {
        for (int j = shared.next++; j < count; j = shared.next++) {
            if (task.IsCancelled()) {
                return;
            }
            wxImage image = ImageOf(photos->backup, photos->Get<Photo>(static_cast<size_t>(j)));
            const size_t b = static_cast<size_t>(j / kBatchSize);
            const std::lock_guard<std::mutex> lock(shared.mutex);
            shared.batches[b]->images[static_cast<size_t>(j % kBatchSize)] = std::move(image);
            ++shared.made[b];
            while (shared.sent < batchCount &&
                   shared.made[shared.sent] ==
                       static_cast<int>(shared.batches[shared.sent]->images.size())) {
                std::shared_ptr<ThumbnailBatch> batch = std::move(shared.batches[shared.sent]);
                ++shared.sent;
                const wxString text = wxString::Format("%d:%d", batch->first, batch->last);
                QueueThreadEvent(task.Target(), kEventThumbnailBatch, std::move(batch), text);
            }
        }
    };
    // The helpers end before this task does, so that the registry that waits for the task
    // waits for them too. Fewer helpers than photos would leave some idle.
    const unsigned helpers =
        std::min(std::max(workers, 1u), static_cast<unsigned>(std::max(count, 1))) - 1;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the others share the work
        }
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
    if (!task.IsCancelled()) {
        QueueThreadEvent(task.Target(), kEventThumbnailsDone);
    }
}

std::shared_ptr<ThumbnailBatch> ThumbnailWorker::TakeBatch(
    wxThreadEvent& event, std::vector<std::unique_ptr<wxBitmap>>* bitmaps) {
    std::shared_ptr<ThumbnailBatch> batch = TakePayload<ThumbnailBatch>(event);
    if (batch) {
        PutBatch(batch.get(), bitmaps);
    }
    return batch;
}

void ThumbnailWorker::PutBatch(ThumbnailBatch* batch,
                               std::vector<std::unique_ptr<wxBitmap>>* bitmaps) {
    if (batch == nullptr || bitmaps == nullptr || batch->first < 0) {
        return;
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
}

}  // namespace harvest
