// HEIF files of HEVC pictures (HEIC): told by their file type box, measured from their
// boxes (the size they claim and the coded pictures they hold) and decoded by libheif.
#include "common/heif_picture.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <libheif/heif.h>

#include "common/picture_decode.h"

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

// The brands of a HEIF file of HEVC pictures, and the structural ones such files carry.
const char* const kHeifBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};

bool IsHeifBrand(const std::string& bytes, size_t at) {
    for (const char* brand : kHeifBrands) {
        if (bytes.compare(at, 4, brand, 4) == 0) {
            return true;
        }
    }
    return false;
}

// A file type box first, whose major or one of whose compatible brands is a HEIF brand.

// One box of an ISO base media file: its type, and where its contents start and end.
struct MediaBox {
    std::string type;
    size_t body = 0;
    size_t end = 0;
};

// The box at `at` within [.., limit); false when its header or its size runs past `limit`.
bool BoxAt(const std::string& bytes, size_t at, size_t limit, MediaBox* box) {
    if (at + 8 > limit) {
        return false;
    }
    uint64_t size = BigEndian32(bytes, at);
    size_t header = 8;
    if (size == 1) {
        if (at + 16 > limit) {
            return false;
        }
        size = (uint64_t{BigEndian32(bytes, at + 8)} << 32) | BigEndian32(bytes, at + 12);
        header = 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < header || size > limit - at) {
        return false;
    }
    box->type = bytes.substr(at + 4, 4);
    box->body = at + header;
    box->end = at + static_cast<size_t>(size);
    return true;
}

// The first child box of `type` in [from, limit).
bool ChildBox(const std::string& bytes, size_t from, size_t limit, const char* type,
              MediaBox* found) {
    MediaBox box;
    for (size_t at = from; BoxAt(bytes, at, limit, &box); at = box.end) {
        if (box.type == type) {
            *found = box;
            return true;
        }
    }
    return false;
}

// Reads the bits of a parameter set, most significant first; reading past the end gives
// zeros and sets `overrun`.
class BitReader {
  public:
    explicit BitReader(std::string data) : data_(std::move(data)) {}
    uint32_t Bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value <<= 1;
            if (bit_ / 8 < data_.size()) {
                value |= (ByteAt(data_, bit_ / 8) >> (7 - bit_ % 8)) & 1u;
            } else {
                overrun = true;
            }
            ++bit_;
        }
        return value;
    }
    void Skip(size_t count) {
        bit_ += count;
        overrun = overrun || bit_ > data_.size() * 8;
    }
    // An unsigned Exp-Golomb number; values beyond 32 bits set `overrun`.
    uint64_t Golomb() {
        int zeros = 0;
        while (Bits(1) == 0) {
            if (overrun || ++zeros > 31) {
                overrun = true;
                return 0;
            }
        }
        return ((uint64_t{1} << zeros) - 1) + Bits(zeros);
    }
    bool overrun = false;

  private:
    std::string data_;
    size_t bit_ = 0;
};

// The coded size of an HEVC sequence parameter set (a NAL unit with its two-byte header);
// false when it is cut short.
bool HevcSpsSize(const std::string& nal, uint64_t* width, uint64_t* height) {
    // The payload without its emulation prevention bytes (00 00 03 stands for 00 00).
    std::string payload;
    int zeros = 0;
    for (size_t i = 2; i < nal.size(); ++i) {
        const uint8_t byte = ByteAt(nal, i);
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        payload += static_cast<char>(byte);
    }
    BitReader reader(payload);
    reader.Skip(4);  // sps_video_parameter_set_id
    const uint32_t subLayers = reader.Bits(3);
    reader.Skip(1);
    reader.Skip(96);  // general profile, tier and level
    std::vector<bool> profilePresent(subLayers);
    std::vector<bool> levelPresent(subLayers);
    for (uint32_t i = 0; i < subLayers; ++i) {
        profilePresent[i] = reader.Bits(1) != 0;
        levelPresent[i] = reader.Bits(1) != 0;
    }
    if (subLayers > 0) {
        reader.Skip(2 * (8 - subLayers));
    }
    for (uint32_t i = 0; i < subLayers; ++i) {
        reader.Skip(profilePresent[i] ? 88 : 0);
        reader.Skip(levelPresent[i] ? 8 : 0);
    }
    reader.Golomb();             // sps_seq_parameter_set_id
    if (reader.Golomb() == 3) {  // chroma_format_idc
        reader.Skip(1);
    }
    *width = reader.Golomb();
    *height = reader.Golomb();
    return !reader.overrun;
}

// The largest coded picture of the HEVC configurations in the file's item properties (every
// 'hvcC' box in meta/iprp/ipco): what the decoder allocates, whatever the size boxes say.
// False when there is none to read or one is cut short.
bool LargestHevcPicture(const std::string& bytes, uint64_t* width, uint64_t* height) {
    MediaBox meta;
    MediaBox properties;
    MediaBox container;
    if (!ChildBox(bytes, 0, bytes.size(), "meta", &meta) || meta.body + 4 > meta.end ||
        !ChildBox(bytes, meta.body + 4, meta.end, "iprp", &properties) ||
        !ChildBox(bytes, properties.body, properties.end, "ipco", &container)) {
        return false;
    }
    bool found = false;
    uint64_t bestPixels = 0;
    MediaBox box;
    for (size_t at = container.body; BoxAt(bytes, at, container.end, &box); at = box.end) {
        if (box.type != "hvcC") {
            continue;
        }
        // 22 bytes of profile and layout, the count of arrays, then the arrays of NAL units.
        size_t cursor = box.body + 22;
        if (cursor + 1 > box.end) {
            return false;
        }
        const uint32_t arrays = ByteAt(bytes, cursor++);
        for (uint32_t a = 0; a < arrays; ++a) {
            if (cursor + 3 > box.end) {
                return false;
            }
            const uint32_t type = ByteAt(bytes, cursor) & 0x3F;
            const uint32_t units = BigEndian16(bytes, cursor + 1);
            cursor += 3;
            for (uint32_t u = 0; u < units; ++u) {
                if (cursor + 2 > box.end) {
                    return false;
                }
                const size_t length = BigEndian16(bytes, cursor);
                cursor += 2;
                if (length > box.end - cursor) {
                    return false;
                }
                uint64_t w = 0;
                uint64_t h = 0;
                if (type == 33) {  // sequence parameter set
                    if (!HevcSpsSize(bytes.substr(cursor, length), &w, &h)) {
                        return false;
                    }
                    found = true;
                    if (w * h >= bestPixels) {
                        bestPixels = w * h;
                        *width = w;
                        *height = h;
                    }
                }
                cursor += length;
            }
        }
    }
    return found;
}

// Pictures (the primary one, its tiles, its thumbnails) wider or higher than this are
// refused by the container reader before anything is decoded.
constexpr int kMaxHeifSide = 32768;

void HeifInitOnce() {
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextFree>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleRelease>;
using HeifImage = std::unique_ptr<heif_image, HeifImageRelease>;

// The boxes of a HEIF file read (the bytes must outlive the context), and its primary
// picture's handle; null when the file cannot be read.
HeifHandle OpenHeifPrimary(const std::string& bytes, HeifContext* context) {
    HeifInitOnce();
    context->reset(heif_context_alloc());
    if (!*context) {
        return nullptr;
    }
    heif_context_set_maximum_image_size_limit(context->get(), kMaxHeifSide);
    // Thumbnails are made on workers of their own: no threads inside one decode.
    heif_context_set_max_decoding_threads(context->get(), 0);
    if (heif_context_read_from_memory_without_copy(context->get(), bytes.data(), bytes.size(),
                                                   nullptr)
            .code != heif_error_Ok) {
        return nullptr;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context->get(), &handle).code != heif_error_Ok) {
        return nullptr;
    }
    return HeifHandle(handle);
}

// The size of the primary picture as its size box gives it, and the largest coded picture
// of the file (0 x 0 when the file holds no configuration to read it from).
struct HeifSizes {
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t codedWidth = 0;
    uint64_t codedHeight = 0;
};

bool ReadHeifSizes(const std::string& bytes, heif_image_handle* primary, HeifSizes* sizes) {
    const int w = heif_image_handle_get_ispe_width(primary);
    const int h = heif_image_handle_get_ispe_height(primary);
    if (w <= 0 || h <= 0) {
        return false;
    }
    sizes->width = static_cast<uint64_t>(w);
    sizes->height = static_cast<uint64_t>(h);
    if (!LargestHevcPicture(bytes, &sizes->codedWidth, &sizes->codedHeight)) {
        sizes->codedWidth = 0;
        sizes->codedHeight = 0;
    }
    return true;
}

// The file's own thumbnail when one has at least `targetSide` pixels on its longer side and
// no more pixels than the primary picture; null otherwise.
HeifHandle LargeEnoughHeifThumbnail(heif_image_handle* primary, int targetSide) {
    if (targetSide <= 0) {
        return nullptr;
    }
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0) {
        return nullptr;
    }
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    const uint64_t primaryPixels =
        static_cast<uint64_t>(heif_image_handle_get_ispe_width(primary)) *
        static_cast<uint64_t>(heif_image_handle_get_ispe_height(primary));
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[static_cast<size_t>(i)], &thumbnail)
                .code != heif_error_Ok) {
            continue;
        }
        HeifHandle owned(thumbnail);
        const int w = heif_image_handle_get_ispe_width(thumbnail);
        const int h = heif_image_handle_get_ispe_height(thumbnail);
        if (w > 0 && h > 0 && std::max(w, h) >= targetSide &&
            static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= primaryPixels) {
            return owned;
        }
    }
    return nullptr;
}

}  // namespace

bool IsHeifPicture(const std::string& bytes) {
    if (bytes.size() < 16 || bytes.compare(4, 4, "ftyp") != 0) {
        return false;
    }
    const size_t boxSize = std::min<size_t>(BigEndian32(bytes, 0), bytes.size());
    if (boxSize < 16) {
        return false;
    }
    if (IsHeifBrand(bytes, 8)) {
        return true;
    }
    for (size_t at = 16; at + 4 <= boxSize; at += 4) {
        if (IsHeifBrand(bytes, at)) {
            return true;
        }
    }
    return false;
}

bool HeifPictureSize(const std::string& bytes, uint64_t* width, uint64_t* height) {
    HeifContext context;
    const HeifHandle primary = OpenHeifPrimary(bytes, &context);
    HeifSizes sizes;
    if (!primary || !ReadHeifSizes(bytes, primary.get(), &sizes)) {
        return false;
    }
    // The decoder allocates what the coded pictures give, and a file may claim less in its
    // size box: the larger counts.
    const bool codedLarger = sizes.codedWidth * sizes.codedHeight > sizes.width * sizes.height;
    *width = codedLarger ? sizes.codedWidth : sizes.width;
    *height = codedLarger ? sizes.codedHeight : sizes.height;
    return true;
}

wxImage DecodeHeifPicture(const std::string& bytes, int targetSide) {
    HeifContext context;
    const HeifHandle primary = OpenHeifPrimary(bytes, &context);
    HeifSizes sizes;
    if (!primary || !ReadHeifSizes(bytes, primary.get(), &sizes)) {
        return wxImage();
    }
    // A coded picture is at most a coding block larger than the picture it shows, and tiles
    // and thumbnails are smaller: a larger one is a file that lies about its size.
    constexpr uint64_t kCodingBlock = 64;
    if (sizes.codedWidth > sizes.width + kCodingBlock ||
        sizes.codedHeight > sizes.height + kCodingBlock) {
        return wxImage();
    }
    const HeifHandle thumbnail = LargeEnoughHeifThumbnail(primary.get(), targetSide);
    const heif_image_handle* chosen = thumbnail ? thumbnail.get() : primary.get();
    const uint64_t storedPixels =
        static_cast<uint64_t>(std::max(heif_image_handle_get_ispe_width(chosen), 0)) *
        static_cast<uint64_t>(std::max(heif_image_handle_get_ispe_height(chosen), 0));
    const std::unique_ptr<heif_decoding_options, HeifOptionsFree> options(
        heif_decoding_options_alloc());
    if (!options) {
        return wxImage();
    }
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    if (heif_decode_image(chosen, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          options.get())
            .code != heif_error_Ok) {
        return wxImage();
    }
    const HeifImage image(decoded);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // The coded picture must be the size its header promised (rotation may swap the sides).
    if (plane == nullptr || width <= 0 || height <= 0 || stride < width * 3 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) != storedPixels) {
        return wxImage();
    }
    wxImage result(width, height, false);
    unsigned char* out = result.GetData();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        std::copy_n(plane + static_cast<size_t>(y) * static_cast<size_t>(stride), rowBytes,
                    out + static_cast<size_t>(y) * rowBytes);
    }
    return result;
}

}  // namespace harvest
