// HEIC pictures for the tests, written at run time by libheif's own encoder (a format we
// read, so the files come from the library that defines it, not from our reader's side).
#ifndef TESTS_DOMAIN_HEIC_BYTES_H
#define TESTS_DOMAIN_HEIC_BYTES_H

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <libheif/heif.h>

namespace {

// A HEIC of width x height in one colour written by libheif's own encoder, with a thumbnail
// of `thumbnailSide` pixels on its longer side when that is above 0; empty when libheif has
// no HEVC encoder here.
std::string Heic(int width, int height, int thumbnailSide = 0) {
    std::string bytes;
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) {
        return bytes;
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* handle = nullptr;
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code ==
            heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = plane + y * stride + x * 3;
                pixel[0] = 200;
                pixel[1] = 30;
                pixel[2] = 30;
            }
        }
        heif_encoder_set_lossy_quality(encoder, 90);
        ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code ==
             heif_error_Ok;
    }
    if (ok && thumbnailSide > 0) {
        heif_image_handle* thumbnail = nullptr;
        ok = heif_context_encode_thumbnail(context, image, handle, encoder, nullptr, thumbnailSide,
                                           &thumbnail)
                 .code == heif_error_Ok;
        heif_image_handle_release(thumbnail);
    }
    if (ok) {
        heif_writer writer{};
        writer.writer_api_version = 1;
        writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
            static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
        };
        ok = heif_context_write(context, &writer, &bytes).code == heif_error_Ok;
    }
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    EXPECT_TRUE(ok) << "libheif could not write a HEIC";
    return ok ? bytes : std::string();
}

}  // namespace

// Skips a test where this libheif cannot write HEVC pictures.
#define SKIP_WITHOUT_HEVC_ENCODER()                                                     \
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) {                         \
        GTEST_SKIP() << "this libheif has no HEVC encoder to write test pictures with"; \
    }

#endif
