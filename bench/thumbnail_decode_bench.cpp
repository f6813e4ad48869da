// JPEG thumbnails: N photos of 12 megapixels (4000 x 3000, written by wx's libjpeg) made into
// 96-pixel thumbnails by our decode path (DecodePicture for a 96-pixel side, then the final
// resize), beside the limit: libjpeg-turbo alone decoding the same files at the same reduced
// scale. One thread each, then every core each; today's full-size decode once for scale.
// Rounds alternate ours and the limit; prints min and median of each and their ratio.
// Usage: thumbnail_decode_bench [photos, default 16] [rounds, default 5]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <turbojpeg.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "common/picture_decode.h"
#include "photo_jpeg.h"
#include "turbojpeg_limit.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kSide = 96;

wxSize ThumbnailSize(int width, int height) {
    if (width >= height) {
        return wxSize(kSide, std::max(1, height * kSide / width));
    }
    return wxSize(std::max(1, width * kSide / height), kSide);
}

// Our path, as the thumbnail worker takes it: decode for the side, then the final resize.
bool OurThumbnail(const std::string& bytes, int targetSide) {
    const wxImage image = harvest::DecodePicture(bytes, targetSide);
    if (!image.IsOk()) {
        return false;
    }
    const wxSize size = ThumbnailSize(image.GetWidth(), image.GetHeight());
    return image.Scale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_NORMAL).IsOk();
}


// Runs `work(index)` for every photo on `threads` threads; the time in milliseconds.
double Timed(int photos, unsigned threads, const std::function<bool(int)>& work) {
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = next++; i < photos; i = next++) {
                if (!work(i)) {
                    ++failed;
                }
            }
        });
    }
    for (auto& thread : pool) {
        thread.join();
    }
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (failed > 0) {
        std::fprintf(stderr, "%d photos failed to decode\n", failed.load());
        std::exit(1);
    }
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* what, const std::vector<double>& ours, const std::vector<double>& limit) {
    const double oursMin = *std::min_element(ours.begin(), ours.end());
    const double limitMin = *std::min_element(limit.begin(), limit.end());
    std::printf(
        "%-28s ours min %8.1f ms median %8.1f ms | limit min %8.1f ms median %8.1f ms | "
        "ratio %.2fx (min) %.2fx (median)\n",
        what, oursMin, Median(ours), limitMin, Median(limit), oursMin / limitMin,
        Median(ours) / Median(limit));
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    wxInitAllImageHandlers();
    const int photos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    std::vector<std::string> files;
    size_t bytes = 0;
    for (int i = 0; i < photos; ++i) {
        files.push_back(photo_jpeg::PhotoJpeg(kWidth, kHeight, static_cast<unsigned>(i)));
        bytes += files.back().size();
    }
    std::printf(
        "%d JPEGs of %d x %d, %.1f MB in all; thumbnails of %d pixels; %d rounds; %u "
        "cores\n",
        photos, kWidth, kHeight, static_cast<double>(bytes) / 1e6, kSide, rounds, cores);

    auto ours = [&](int i) { return OurThumbnail(files[static_cast<size_t>(i)], kSide); };
    auto limit = [&](int i) {
        thread_local tjhandle handle = tjInitDecompress();
        thread_local std::vector<unsigned char> buffer;
        return bench::TurboJpegAlone(handle, files[static_cast<size_t>(i)], kSide, &buffer);
    };
    for (const unsigned threads : {1u, cores}) {
        std::vector<double> oursTimes;
        std::vector<double> limitTimes;
        for (int round = 0; round < rounds; ++round) {
            // Alternate which goes first, so that neither always finds the caches warm.
            if (round % 2 == 0) {
                oursTimes.push_back(Timed(photos, threads, ours));
                limitTimes.push_back(Timed(photos, threads, limit));
            } else {
                limitTimes.push_back(Timed(photos, threads, limit));
                oursTimes.push_back(Timed(photos, threads, ours));
            }
        }
        const std::string what =
            threads == 1 ? "one thread:" : std::to_string(threads) + " threads:";
        Report(what.c_str(), oursTimes, limitTimes);
    }
    const double full =
        Timed(photos, 1, [&](int i) { return OurThumbnail(files[static_cast<size_t>(i)], 0); });
    std::printf("full-size decode and resize, one thread, once: %.1f ms (%.1f ms a photo)\n", full,
                full / photos);
    return 0;
}
