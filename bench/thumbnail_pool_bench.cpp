// The camera roll's thumbnails as the kind screen makes them: the thumbnail worker on its
// pool of one thread per core, each photo read through the reader out of a fixture backup,
// decoded at a reduced scale and resized, batches handed on as thread events. Beside it the
// limit: the same stored files read with read(2) and decoded by libjpeg-turbo alone at the
// same DCT scale, on every core. Most photos are small JPEGs, a few are 12 megapixels.
// Rounds alternate ours and the limit; prints min and median of each and their ratio, then
// the time of one worker alone (the worker before the pool) for scale.
// Usage: thumbnail_pool_bench [photos, default 2000] [rounds, default 5]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <turbojpeg.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "backup_builder.h"
#include "common/events.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"
#include "bench_util.h"
#include "photo_jpeg.h"
#include "turbojpeg_limit.h"
#include "window/content/thumbnail_worker.h"

namespace {

constexpr int kSide = 100;
// One photo in this many is a 12-megapixel one.
constexpr int kLargeEvery = 500;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The limit for one file: read it, then libjpeg-turbo alone.
bool TurboJpegAlone(tjhandle handle, const std::string& path, std::vector<unsigned char>* out) {
    return bench::TurboJpegAlone(handle, ReadWhole(path), kSide, out);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Every core decoding the files with libjpeg-turbo alone; the time in milliseconds.
double Limit(const std::vector<std::string>& paths, unsigned threads) {
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            tjhandle handle = tjInitDecompress();
            std::vector<unsigned char> buffer;
            for (size_t i = next++; i < paths.size(); i = next++) {
                if (!TurboJpegAlone(handle, paths[i], &buffer)) {
                    ++failed;
                }
            }
            tjDestroy(handle);
        });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    const double elapsed = MillisecondsSince(start);
    if (failed > 0) {
        std::fprintf(stderr, "%d photos failed to decode\n", failed.load());
        std::exit(1);
    }
    return elapsed;
}

// The thumbnail worker over the list, its events taken off the queue at the end; the time in
// milliseconds.
double Ours(const std::shared_ptr<const harvest::RecordList>& photos,
            unsigned workers = harvest::ThumbnailWorker::PoolSize()) {
    wxEvtHandler screen;
    TaskTarget target(&screen);
    int pictures = 0;
    screen.Bind(wxEVT_THREAD, [&](wxThreadEvent& event) {
        if (event.GetId() != kEventThumbnailBatch) {
            return;
        }
        if (auto batch = TakePayload<harvest::ThumbnailBatch>(event)) {
            for (const wxImage& image : batch->images) {
                pictures += image.IsOk() ? 1 : 0;
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    TaskControl task(target.Weak(), std::make_shared<task_detail::TaskState>());
    harvest::ThumbnailWorker::Run(task, photos, workers);
    const double elapsed = MillisecondsSince(start);
    // Every handler's queue, until all are empty.
    wxTheApp->ProcessPendingEvents();
    if (pictures != static_cast<int>(photos->Size())) {
        std::fprintf(stderr, "%d of %zu thumbnails made\n", pictures, photos->Size());
        std::exit(1);
    }
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    wxInitAllImageHandlers();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const unsigned cores = harvest::ThumbnailWorker::PoolSize();

    fixture::TempDir folder;
    fixture::ScopedDataHome home(folder.Path() + "home");
    fixture::BackupBuilder backup(home.BackupRoot(), "roll");
    // A handful of different small photos, shared by many assets, and a few large ones.
    std::vector<std::string> small;
    for (unsigned i = 0; i < 8; ++i) {
        small.push_back(photo_jpeg::PhotoJpeg(640 + static_cast<int>(i) * 16, 480, i));
    }
    const std::string large = photo_jpeg::PhotoJpeg(4000, 3000, 99);
    std::vector<std::string> stored;
    size_t bytes = 0;
    int largeCount = 0;
    for (int i = 0; i < count; ++i) {
        const bool isLarge = i % kLargeEvery == kLargeEvery / 2;
        const std::string& picture = isLarge ? large : small[static_cast<size_t>(i) % small.size()];
        largeCount += isLarge ? 1 : 0;
        bytes += picture.size();
        char name[48];
        std::snprintf(name, sizeof name, "Media/DCIM/100APPLE/IMG_%05d.JPG", i);
        stored.push_back(backup.AddFile("CameraRollDomain", name, picture));
    }
    backup.Write();
    harvest::DomainIB::CreateService();
    BackupRecord* record = nullptr;
    const auto devices = harvest::DomainIB::ListDevices();
    for (const auto& device : devices) {
        if (device->backup != nullptr && backup.Folder() == device->backup->folderPath) {
            record = device->backup;
        }
    }
    if (record == nullptr) {
        std::fprintf(stderr, "the fixture backup is not listed\n");
        return 1;
    }
    auto photos = std::make_shared<harvest::RecordList>();
    photos->backup = record;
    for (const std::string& path : stored) {
        photos->AppendNew<harvest::Photo>()->path = wxString::FromUTF8(path);
    }
    std::printf(
        "%d JPEGs (%d of 4000 x 3000, the rest about 640 x 480), %.1f MB; thumbnails of "
        "%d pixels; %d rounds; %u cores\n",
        count, largeCount, static_cast<double>(bytes) / 1e6, kSide, rounds, cores);

    std::vector<double> ours;
    std::vector<double> limit;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so that neither always finds the caches warm.
        if (round % 2 == 0) {
            ours.push_back(Ours(photos));
            limit.push_back(Limit(stored, cores));
        } else {
            limit.push_back(Limit(stored, cores));
            ours.push_back(Ours(photos));
        }
    }
    const double oursMin = *std::min_element(ours.begin(), ours.end());
    const double limitMin = *std::min_element(limit.begin(), limit.end());
    std::printf(
        "thumbnail pool: ours min %8.1f ms median %8.1f ms | turbojpeg on %u cores min "
        "%8.1f ms median %8.1f ms | ratio %.2fx (min) %.2fx (median) [goal 1.50x]\n",
        oursMin, Median(ours), cores, limitMin, Median(limit), oursMin / limitMin,
        Median(ours) / Median(limit));
    bench::Result("thumbnail pool: " + std::to_string(count) + " photos vs turbojpeg on " +
                      std::to_string(cores) + " cores",
                  bench::Format("%.1f ms", Median(ours)), bench::Format("%.1f ms", Median(limit)),
                  Median(ours) / Median(limit), "<= 1.5x", Median(ours) / Median(limit) <= 1.5);
    const double single = Ours(photos, 1);
    std::printf("the same on one worker, once: %.1f ms (%.2fx the pool's median)\n", single,
                single / Median(ours));
    return 0;
}
