// The limit the thumbnail benchmarks measure beside our decoding: libjpeg-turbo alone,
// decoding a JPEG at the smallest of 1/8, 1/4 and 1/2 that keeps `side` pixels on its
// longer side.
#ifndef BENCH_TURBOJPEG_LIMIT_H
#define BENCH_TURBOJPEG_LIMIT_H

#include <algorithm>
#include <string>
#include <vector>

#include <turbojpeg.h>

namespace bench {

// Decodes `bytes` into `out` (RGB); false when they are no JPEG libjpeg-turbo can read.
inline bool TurboJpegAlone(tjhandle handle, const std::string& bytes, int side,
                           std::vector<unsigned char>* out) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0) {
        return false;
    }
    tjscalingfactor factor{1, 1};
    for (const int denom : {8, 4, 2}) {
        if (TJSCALED(std::max(width, height), (tjscalingfactor{1, denom})) >= side) {
            factor = tjscalingfactor{1, denom};
            break;
        }
    }
    const int w = TJSCALED(width, factor);
    const int h = TJSCALED(height, factor);
    out->resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    return tjDecompress2(handle, data, size, out->data(), w, w * 3, h, TJPF_RGB, 0) == 0;
}

}  // namespace bench

#endif
