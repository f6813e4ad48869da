// Fuzz target: the thumbnail decode path on arbitrary bytes, as the photos of a backup give
// them: the format told by magic bytes, the size read from the header, then the decoder, at
// full size and for a thumbnail (JPEGs at reduced size, a HEIC's own thumbnail).
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "common/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer initializer;
    static const bool handlers = [] {
        wxInitAllImageHandlers();
        return true;
    }();
    (void)handlers;
    wxLogNull quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    uint64_t width = 0;
    uint64_t height = 0;
    harvest::PictureHeaderSize(bytes, harvest::PictureFormatOf(bytes), &width, &height);
    for (const int targetSide : {0, 16}) {
        const wxImage image = harvest::DecodePicture(bytes, targetSide);
        if (image.IsOk()) {
            image.Scale(8, 8);
        }
    }
    return 0;
}
