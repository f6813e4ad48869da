// Pictures from outside the program: magic bytes, header sizes and the bounded decode.
#include "common/picture_decode.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <turbojpeg.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "backupcore.h"
#include "common/heif_picture.h"

namespace harvest {

namespace {

uint8_t ByteAt(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]);
}

uint32_t BigEndian16(const std::string& bytes, size_t at) {
    return (uint32_t{ByteAt(bytes, at)} << 8) | ByteAt(bytes, at + 1);
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
    return (BigEndian16(bytes, at) << 16) | BigEndian16(bytes, at + 2);
}

uint32_t LittleEndian16(const std::string& bytes, size_t at) {
    return (uint32_t{ByteAt(bytes, at + 1)} << 8) | ByteAt(bytes, at);
}

bool StartsWith(const std::string& bytes, const char* magic, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, magic, length) == 0;
}

// The size in the frame header (SOF0..SOF15 but DHT, JPG and DAC) of the first frame, found
// by walking the segments from the start.
bool JpegSize(const std::string& bytes, uint64_t* width, uint64_t* height) {
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (ByteAt(bytes, at) != 0xFF) {
            return false;
        }
        const uint8_t marker = ByteAt(bytes, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {  // end of image, or scan before any frame
            return false;
        }
        const size_t length = BigEndian16(bytes, at + 2);
        if (length < 2) {
            return false;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 9 > bytes.size()) {
                return false;
            }
            *height = BigEndian16(bytes, at + 5);
            *width = BigEndian16(bytes, at + 7);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// The size of IHDR, the chunk that must come first.
bool PngSize(const std::string& bytes, uint64_t* width, uint64_t* height) {
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) {
        return false;
    }
    *width = BigEndian32(bytes, 16);
    *height = BigEndian32(bytes, 20);
    return true;
}

// Skips a run of data sub-blocks starting at `at`; false when it runs past the end.
bool SkipSubBlocks(const std::string& bytes, size_t* at) {
    while (*at < bytes.size()) {
        const size_t length = ByteAt(bytes, *at);
        *at += 1 + length;
        if (length == 0) {
            return true;
        }
    }
    return false;
}

// The largest of the logical screen and every image descriptor: the decoder allocates
// each frame at its own size.
bool GifSize(const std::string& bytes, uint64_t* width, uint64_t* height) {
    if (bytes.size() < 13) {
        return false;
    }
    uint64_t maxWidth = LittleEndian16(bytes, 6);
    uint64_t maxHeight = LittleEndian16(bytes, 8);
    const uint8_t flags = ByteAt(bytes, 10);
    size_t at = 13;
    if ((flags & 0x80) != 0) {
        at += 3u * (1u << ((flags & 0x07) + 1));
    }
    bool frame = false;
    while (at < bytes.size()) {
        const uint8_t block = ByteAt(bytes, at);
        if (block == 0x3B) {  // trailer
            break;
        }
        if (block == 0x21) {  // extension: label, then sub-blocks
            at += 2;
            if (!SkipSubBlocks(bytes, &at)) {
                break;
            }
            continue;
        }
        if (block != 0x2C || at + 10 > bytes.size()) {
            break;
        }
        maxWidth = std::max<uint64_t>(maxWidth, LittleEndian16(bytes, at + 5));
        maxHeight = std::max<uint64_t>(maxHeight, LittleEndian16(bytes, at + 7));
        frame = true;
        const uint8_t imageFlags = ByteAt(bytes, at + 9);
        at += 10;
        if ((imageFlags & 0x80) != 0) {
            at += 3u * (1u << ((imageFlags & 0x07) + 1));
        }
        at += 1;  // LZW minimum code size
        if (!SkipSubBlocks(bytes, &at)) {
            break;
        }
    }
    *width = maxWidth;
    *height = maxHeight;
    return frame;
}

struct TurboJpegDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// One decompressor per thread, made when the thread first decodes a JPEG.
tjhandle ThreadDecompressor() {
    thread_local const std::unique_ptr<void, TurboJpegDestroy> handle(tjInitDecompress());
    return handle.get();
}

// The scale of a JPEG decode for a thumbnail whose longer side is `targetSide`: the smallest
// of 1/8, 1/4 and 1/2 that keeps at least that many pixels on the longer side, else 1.
tjscalingfactor JpegScaleFor(int width, int height, int targetSide) {
    const int longer = std::max(width, height);
    if (targetSide > 0) {
        for (const int denom : {8, 4, 2}) {
            const tjscalingfactor factor{1, denom};
            if (TJSCALED(longer, factor) >= targetSide) {
                return factor;
            }
        }
    }
    return tjscalingfactor{1, 1};
}

enum class JpegResult { kDecoded, kFailed, kNotForTurboJpeg };

// The JPEG decoded by libjpeg-turbo at the scale for `targetSide`. A JPEG of CMYK inks is
// left to the desktop library, which turns inks into colours; a damaged one that still
// gives a picture (its end cut off, say) gives it.
JpegResult DecodeJpeg(const std::string& bytes, int targetSide, wxImage* image) {
    tjhandle handle = ThreadDecompressor();
    if (handle == nullptr) {
        return JpegResult::kFailed;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0 ||
        static_cast<uint64_t>(width) > kMaxPicturePixels / static_cast<uint64_t>(height)) {
        return JpegResult::kFailed;
    }
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        return JpegResult::kNotForTurboJpeg;
    }
    const tjscalingfactor factor = JpegScaleFor(width, height, targetSide);
    const int scaledWidth = TJSCALED(width, factor);
    const int scaledHeight = TJSCALED(height, factor);
    wxImage scaled(scaledWidth, scaledHeight, false);
    if (!scaled.IsOk()) {
        return JpegResult::kFailed;
    }
    // A progressive JPEG of thousands of scans takes minutes to decode: such a file is
    // refused.
    if (tjDecompress2(handle, data, size, scaled.GetData(), scaledWidth, scaledWidth * 3,
                      scaledHeight, TJPF_RGB, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle) != TJERR_WARNING) {
        return JpegResult::kFailed;
    }
    *image = scaled;
    return JpegResult::kDecoded;
}

}  // namespace

PictureFormat PictureFormatOf(const std::string& bytes) {
    if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) {
        return PictureFormat::kJpeg;
    }
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) {
        return PictureFormat::kPng;
    }
    if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) {
        return PictureFormat::kGif;
    }
    if (IsHeifPicture(bytes)) {
        return PictureFormat::kHeic;
    }
    return PictureFormat::kNone;
}

bool PictureHeaderSize(const std::string& bytes, PictureFormat format, uint64_t* width,
                       uint64_t* height) {
    uint64_t w = 0;
    uint64_t h = 0;
    bool known = false;
    switch (format) {
        case PictureFormat::kJpeg:
            known = JpegSize(bytes, &w, &h);
            break;
        case PictureFormat::kPng:
            known = PngSize(bytes, &w, &h);
            break;
        case PictureFormat::kGif:
            known = GifSize(bytes, &w, &h);
            break;
        case PictureFormat::kHeic:
            known = HeifPictureSize(bytes, &w, &h);
            break;
        case PictureFormat::kNone:
            break;
    }
    if (!known || w == 0 || h == 0) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

wxImage DecodePicture(const std::string& bytes, int targetSide) {
    const PictureFormat format = PictureFormatOf(bytes);
    uint64_t width = 0;
    uint64_t height = 0;
    if (!PictureHeaderSize(bytes, format, &width, &height) || width > kMaxPicturePixels / height) {
        return wxImage();
    }
    // wxWidgets 3.2's GIF decoder reads past the end of a short, damaged GIF (a 38-byte one
    // crashes it: kept in the picture fuzz corpus), so a GIF is told and measured but not
    // decoded; it shows the placeholder until it has a decoder of its own.
    if (format == PictureFormat::kGif) {
        return wxImage();
    }
    if (format == PictureFormat::kHeic) {
        return DecodeHeifPicture(bytes, targetSide);
    }
    if (format == PictureFormat::kJpeg) {
        wxImage image;
        const JpegResult result = DecodeJpeg(bytes, targetSide, &image);
        if (result != JpegResult::kNotForTurboJpeg) {
            return result == JpegResult::kDecoded ? image : wxImage();
        }
    }
    const wxBitmapType type =
        format == PictureFormat::kPng ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG;
    // A damaged picture gets the placeholder, without a message.
    wxLogNull noLog;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(stream, type) || !image.IsOk()) {
        return wxImage();
    }
    return image;
}

bool ReadBackedUpBytes(BackupRecord* backup, const std::string& storedPath, std::string* bytes) {
    if (backup == nullptr || backup->folderPath == nullptr || bytes == nullptr) {
        return false;
    }
    // The stored copy tells the size before anything is decrypted: an encrypted copy is the
    // content and at most one block of padding.
    const int stored = OpenBackedUpFile(backup->folderPath, storedPath.c_str());
    if (stored < 0) {
        return false;
    }
    struct stat status {};
    const uint64_t bound = kMaxPictureBytes + (backup->isEncrypted != 0 ? 16 : 0);
    const bool small = fstat(stored, &status) == 0 && S_ISREG(status.st_mode) &&
                       status.st_size >= 0 && static_cast<uint64_t>(status.st_size) <= bound;
    close(stored);
    if (!small) {
        return false;
    }
    // The content goes into memory only: a descriptor of no file, which cannot grow past the
    // limit (one byte more tells a content that is too large).
    const int memory = memfd_create("harvest-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0) {
        return false;
    }
    const off_t room = static_cast<off_t>(kMaxPictureBytes + 1);
    bool ok = ftruncate(memory, room) == 0 && fcntl(memory, F_ADD_SEALS, F_SEAL_GROW) == 0 &&
              CopyBackedUpFile(backup, storedPath.c_str(), memory) == 0;
    const off_t length = ok ? lseek(memory, 0, SEEK_CUR) : -1;
    ok = ok && length >= 0 && static_cast<uint64_t>(length) <= kMaxPictureBytes;
    if (ok) {
        bytes->assign(static_cast<size_t>(length), '\0');
        size_t done = 0;
        while (ok && done < bytes->size()) {
            const ssize_t got =
                pread(memory, &(*bytes)[done], bytes->size() - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            ok = got > 0;
            done += ok ? static_cast<size_t>(got) : 0;
        }
    }
    close(memory);
    if (!ok) {
        bytes->clear();
    }
    return ok;
}

}  // namespace harvest
