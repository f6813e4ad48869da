// A photo-like JPEG made in memory for the picture tests and benchmarks: smooth gradients
// with fine noise, so that its decoding has the work of a real photo.
#ifndef TESTS_WINDOW_PHOTO_JPEG_H
#define TESTS_WINDOW_PHOTO_JPEG_H

#include <algorithm>
#include <cstddef>
#include <string>

#include <wx/image.h>
#include <wx/mstream.h>

namespace photo_jpeg {

// The JPEG bytes (quality 90) of a `width` x `height` picture; `seed` varies the noise.
inline std::string PhotoJpeg(int width, int height, unsigned seed) {
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>((state >> 24) & 0x07) - 4;
            unsigned char* pixel =
                data +
                (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            pixel[0] = static_cast<unsigned char>(std::clamp(x * 255 / width + noise, 0, 255));
            pixel[1] = static_cast<unsigned char>(std::clamp(y * 255 / height + noise, 0, 255));
            pixel[2] = static_cast<unsigned char>(std::clamp(128 + noise * 3, 0, 255));
        }
    }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

}  // namespace photo_jpeg

#endif
