// Writes the sample backups into a backup root, with real pictures (JPEG and PNG of several
// sizes and orientations) drawn here: make-sample-backup <backup root>.
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "sample_backup.h"

namespace {

// A landscape at dusk: sky gradient, a sun, two ranges of hills; colours vary by variant.
std::string DrawPicture(int width, int height, int variant, bool jpeg) {
    wxImage image(width, height);
    unsigned char* rgb = image.GetData();
    const double hue = (variant * 47 % 360) / 360.0;
    const double sunX = width * (0.25 + 0.5 * ((variant * 29) % 100) / 100.0);
    const double sunY = height * 0.35;
    const double sunR = std::min(width, height) * 0.09;
    for (int y = 0; y < height; ++y) {
        const double t = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            double r = 40 + 200 * t * (0.6 + 0.4 * std::sin(6.28 * hue));
            double g = 60 + 120 * t * (0.6 + 0.4 * std::sin(6.28 * (hue + 0.33)));
            double b = 140 + 100 * (1 - t) * (0.6 + 0.4 * std::sin(6.28 * (hue + 0.66)));
            const double dx = x - sunX;
            const double dy = y - sunY;
            if (dx * dx + dy * dy < sunR * sunR) {
                r = 255, g = 220, b = 120;
            }
            const double far = height * (0.62 + 0.06 * std::sin(u * 9 + variant));
            const double near = height * (0.75 + 0.08 * std::sin(u * 5 + variant * 0.7));
            if (y > far) {
                r *= 0.55, g *= 0.6, b *= 0.7;
            }
            if (y > near) {
                r = 30 + 20 * std::sin(u * 40), g = 70 + 30 * t, b = 45;
            }
            unsigned char* p = rgb + 3 * (static_cast<size_t>(y) * width + x);
            p[0] = static_cast<unsigned char>(std::fmin(255.0, std::fmax(0.0, r)));
            p[1] = static_cast<unsigned char>(std::fmin(255.0, std::fmax(0.0, g)));
            p[2] = static_cast<unsigned char>(std::fmin(255.0, std::fmax(0.0, b)));
        }
    }
    wxMemoryOutputStream out;
    if (jpeg) {
        image.SetOption(wxIMAGE_OPTION_QUALITY, 85);
    }
    image.SaveFile(out, jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <backup root>\n", argv[0]);
        return 2;
    }
    wxInitializer initializer;
    wxInitAllImageHandlers();
    const fixture::SampleCounts counts = fixture::WriteSampleBackups(argv[1], DrawPicture);
    // Beside them, a phone of today: the Manifest.db layout and the newer databases.
    const fixture::SampleCounts today = fixture::WriteTodaysPhone(argv[1], DrawPicture);
    std::printf("Sample backups written to %s (%d messages in %d threads, %d pictures; the phone "
                "of today %d messages, %d pictures)\n",
                argv[1], counts.messages, counts.threads,
                counts.cameraRoll + counts.photos + counts.attachments, today.messages,
                today.cameraRoll + today.photos + today.attachments);
    return 0;
}
