// Pictures from a backup: only JPEG, PNG and HEIC are decoded (a GIF is told, not decoded), by
// magic bytes, and none whose header gives more than 100 megapixels; JPEGs for a thumbnail at
// reduced size, HEICs through their own thumbnail when it is large enough; backed-up files
// are read only as regular files of the backup, through the reader, into memory.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "backup_builder.h"
#include "common/picture_decode.h"
#include "heic_bytes.h"
#include "test_support.h"

namespace {

using harvest::DecodePicture;
using harvest::PictureFormat;
using harvest::PictureFormatOf;
using harvest::PictureHeaderSize;
using harvest::ReadBackedUpBytes;

// The bytes of a width x height picture saved by wx in `type`.
std::string Saved(int width, int height, wxBitmapType type) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 30, 30);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

void PutBigEndian16(std::string* bytes, size_t at, uint32_t value) {
    (*bytes)[at] = static_cast<char>((value >> 8) & 0xFF);
    (*bytes)[at + 1] = static_cast<char>(value & 0xFF);
}

void PutBigEndian32(std::string* bytes, size_t at, uint32_t value) {
    PutBigEndian16(bytes, at, value >> 16);
    PutBigEndian16(bytes, at + 2, value & 0xFFFF);
}

void PutLittleEndian16(std::string* bytes, size_t at, uint32_t value) {
    (*bytes)[at] = static_cast<char>(value & 0xFF);
    (*bytes)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The HEIC with the size of its (first) picture size box set to width x height.
std::string HeicClaiming(std::string bytes, uint32_t width, uint32_t height) {
    const size_t ispe = bytes.find("ispe");
    EXPECT_NE(ispe, std::string::npos);
    if (ispe != std::string::npos) {
        PutBigEndian32(&bytes, ispe + 8, width);
        PutBigEndian32(&bytes, ispe + 12, height);
    }
    return bytes;
}

// A PNG whose IHDR claims width x height.
std::string PngClaiming(uint32_t width, uint32_t height) {
    std::string bytes = Saved(4, 4, wxBITMAP_TYPE_PNG);
    PutBigEndian32(&bytes, 16, width);
    PutBigEndian32(&bytes, 20, height);
    return bytes;
}

// A JPEG whose frame header claims width x height.
std::string JpegClaiming(uint32_t width, uint32_t height) {
    std::string bytes = Saved(8, 8, wxBITMAP_TYPE_JPEG);
    const size_t sof = bytes.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    PutBigEndian16(&bytes, sof + 5, height);
    PutBigEndian16(&bytes, sof + 7, width);
    return bytes;
}

// A GIF of one pixel as the format's description lays it out: header, screen of 1 x 1
// with a table of two colours, a graphic control extension, one frame and the trailer
// (wx writes no GIF of a picture that has not been reduced to a palette).
std::string OnePixelGif() {
    static const unsigned char kBytes[] = {
        'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
        0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

// A GIF of a one-pixel screen whose frame claims width x height.
std::string GifWithFrame(uint32_t width, uint32_t height) {
    std::string bytes = OnePixelGif();
    const size_t descriptor = bytes.find('\x2C', 13);
    EXPECT_NE(descriptor, std::string::npos);
    PutLittleEndian16(&bytes, descriptor + 5, width);
    PutLittleEndian16(&bytes, descriptor + 7, height);
    return bytes;
}

// 80 bytes of a PCX header that claims a picture of 64515 x 4865.
std::string Pcx80() {
    std::string bytes(80, '\0');
    bytes[0] = 0x0A;
    bytes[1] = 0x05;
    bytes[2] = 0x01;
    bytes[3] = 0x08;
    PutLittleEndian16(&bytes, 8, 64514);
    PutLittleEndian16(&bytes, 10, 4864);
    bytes[65] = 1;
    return bytes;
}

// The cases' bytes are made when a case runs: the image handlers are added after the
// table is built.
struct PictureCase {
    const char* name;
    std::string (*bytes)();
    PictureFormat format;
    bool decoded;
    int width;  // of the decoded picture
    int height;
};

class PictureDecodeTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureDecodeTest, OnlyTrustedFormatsOfABoundedSizeAreDecoded) {
    const PictureCase& c = GetParam();
    const std::string bytes = c.bytes();
    EXPECT_EQ(PictureFormatOf(bytes), c.format);
    const wxImage image = DecodePicture(bytes);
    ASSERT_EQ(image.IsOk(), c.decoded);
    if (c.decoded) {
        EXPECT_EQ(image.GetSize(), wxSize(c.width, c.height));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureDecodeTest,
    testing::Values(
        PictureCase{"jpeg", [] { return Saved(30, 20, wxBITMAP_TYPE_JPEG); }, PictureFormat::kJpeg,
                    true, 30, 20},
        PictureCase{"png", [] { return Saved(7, 9, wxBITMAP_TYPE_PNG); }, PictureFormat::kPng, true,
                    7, 9},
        // Told and measured, but not decoded: the desktop library's GIF decoder reads past
        // the end of damaged GIFs, such as the kept fuzz input below.
        PictureCase{"gif", [] { return OnePixelGif(); }, PictureFormat::kGif, false, 0, 0},
        PictureCase{"gif_whose_picture_data_ends_early",
                    [] {
                        return std::string(
                            "GIF89a\x03\x00\x03\x00\xF0\x00\x00\x00\x80\x00"
                            "\x00\x00\x00\x21\xF9\x04\x00\x00\x00\x00\x00"
                            "\x2C\x00\x00\x00\x00\x03\x84\x7F\x00\x00\x3B",
                            38);
                    },
                    PictureFormat::kGif, false, 0, 0},
        PictureCase{"pcx_80_bytes", [] { return Pcx80(); }, PictureFormat::kNone, false, 0, 0},
        PictureCase{"bmp", [] { return Saved(5, 5, wxBITMAP_TYPE_BMP); }, PictureFormat::kNone,
                    false, 0, 0},
        PictureCase{"tiff", [] { return Saved(5, 5, wxBITMAP_TYPE_TIFF); }, PictureFormat::kNone,
                    false, 0, 0},
        PictureCase{"png_of_200_megapixels", [] { return PngClaiming(20000, 10000); },
                    PictureFormat::kPng, false, 0, 0},
        PictureCase{"png_of_4G_by_4G", [] { return PngClaiming(0xFFFFFFFF, 0xFFFFFFFF); },
                    PictureFormat::kPng, false, 0, 0},
        PictureCase{"jpeg_of_65535_squared", [] { return JpegClaiming(65535, 65535); },
                    PictureFormat::kJpeg, false, 0, 0},
        PictureCase{"gif_frame_larger_than_its_screen", [] { return GifWithFrame(65535, 65535); },
                    PictureFormat::kGif, false, 0, 0},
        PictureCase{"png_cut_after_signature", [] { return std::string("\x89PNG\r\n\x1A\n", 8); },
                    PictureFormat::kPng, false, 0, 0},
        PictureCase{"jpeg_without_frame", [] { return std::string("\xFF\xD8\xFF\xD9", 4); },
                    PictureFormat::kJpeg, false, 0, 0},
        PictureCase{"empty", [] { return std::string(); }, PictureFormat::kNone, false, 0, 0}),
    [](const testing::TestParamInfo<PictureCase>& row) { return row.param.name; });

// The pixel at the middle of the picture is the colour it was written in.
void ExpectRedMiddle(const wxImage& image) {
    const int x = image.GetWidth() / 2;
    const int y = image.GetHeight() / 2;
    EXPECT_NEAR(image.GetRed(x, y), 200, 12);
    EXPECT_NEAR(image.GetGreen(x, y), 30, 12);
    EXPECT_NEAR(image.GetBlue(x, y), 30, 12);
}

// A JPEG for a thumbnail is decoded at the smallest of 1/8, 1/4 and 1/2 that keeps at least
// the thumbnail's side on its longer side (sizes rounded up, as the decoder scales them).
TEST(DecodePicture, JpegsForAThumbnailAreDecodedAtReducedSize) {
    const std::string landscape = Saved(1600, 1200, wxBITMAP_TYPE_JPEG);
    const std::string portrait = Saved(1001, 2003, wxBITMAP_TYPE_JPEG);
    const std::string small = Saved(30, 20, wxBITMAP_TYPE_JPEG);
    struct Case {
        const char* name;
        const std::string& bytes;
        int targetSide;
        wxSize size;
    } cases[] = {
        {"full size asked", landscape, 0, wxSize(1600, 1200)},
        {"an eighth is enough", landscape, 100, wxSize(200, 150)},
        {"an eighth exactly", landscape, 200, wxSize(200, 150)},
        {"a quarter", landscape, 201, wxSize(400, 300)},
        {"a half", landscape, 800, wxSize(800, 600)},
        {"larger than a half", landscape, 801, wxSize(1600, 1200)},
        {"larger than the picture", landscape, 5000, wxSize(1600, 1200)},
        {"portrait, rounded up", portrait, 100, wxSize(126, 251)},
        {"portrait, a quarter", portrait, 300, wxSize(251, 501)},
        {"smaller than the thumbnail", small, 100, wxSize(30, 20)},
    };
    for (const Case& c : cases) {
        const wxImage image = DecodePicture(c.bytes, c.targetSide);
        ASSERT_TRUE(image.IsOk()) << c.name;
        EXPECT_EQ(image.GetSize(), c.size) << c.name;
        ExpectRedMiddle(image);
    }
}

// A JPEG of CMYK inks (written by ImageMagick, kept among the fuzz inputs) is decoded into
// colours by the desktop library, at full size.
TEST(DecodePicture, CmykJpegsAreTurnedIntoColours) {
    const std::string bytes =
        fixture::ReadFile(std::string(HARVEST_SOURCE_DIR) + "/fuzz/corpus/picture_decode/cmyk.jpg");
    ASSERT_EQ(PictureFormatOf(bytes), PictureFormat::kJpeg);
    for (int targetSide : {0, 16}) {
        const wxImage image = DecodePicture(bytes, targetSide);
        ASSERT_TRUE(image.IsOk()) << targetSide;
        EXPECT_EQ(image.GetSize(), wxSize(64, 48));
        ExpectRedMiddle(image);
    }
}

// Damaged JPEGs: a cut-off one still gives what it holds, one cut in its header gives none.
TEST(DecodePicture, DamagedJpegsGiveWhatTheyHoldOrNothing) {
    const std::string jpeg = Saved(640, 480, wxBITMAP_TYPE_JPEG);
    const wxImage cut = DecodePicture(jpeg.substr(0, jpeg.size() * 3 / 4), 100);
    ASSERT_TRUE(cut.IsOk());
    EXPECT_EQ(cut.GetSize(), wxSize(160, 120));
    const size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    EXPECT_FALSE(DecodePicture(jpeg.substr(0, scan), 100).IsOk()) << "no picture data";
    EXPECT_FALSE(DecodePicture(jpeg.substr(0, 200)).IsOk()) << "cut in the header";
}

TEST(DecodePicture, HeicsAreDecodedThroughLibheif) {
    SKIP_WITHOUT_HEVC_ENCODER();
    const std::string heic = Heic(640, 480);
    ASSERT_FALSE(heic.empty());
    EXPECT_EQ(PictureFormatOf(heic), PictureFormat::kHeic);
    uint64_t width = 0;
    uint64_t height = 0;
    ASSERT_TRUE(PictureHeaderSize(heic, PictureFormat::kHeic, &width, &height));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    for (int targetSide : {0, 100}) {
        const wxImage image = DecodePicture(heic, targetSide);
        ASSERT_TRUE(image.IsOk()) << targetSide;
        EXPECT_EQ(image.GetSize(), wxSize(640, 480)) << "no thumbnail of its own to stand in";
        ExpectRedMiddle(image);
    }
}

TEST(DecodePicture, AHeicsOwnThumbnailStandsInWhenLargeEnough) {
    SKIP_WITHOUT_HEVC_ENCODER();
    const std::string heic = Heic(1280, 960, 160);
    ASSERT_FALSE(heic.empty());
    struct Case {
        int targetSide;
        wxSize size;
    } cases[] = {{100, wxSize(160, 120)},
                 {160, wxSize(160, 120)},
                 {161, wxSize(1280, 960)},
                 {0, wxSize(1280, 960)}};
    for (const Case& c : cases) {
        const wxImage image = DecodePicture(heic, c.targetSide);
        ASSERT_TRUE(image.IsOk()) << c.targetSide;
        EXPECT_EQ(image.GetSize(), c.size) << c.targetSide;
        ExpectRedMiddle(image);
    }
}

// Damaged, huge and lying HEICs give the placeholder: nothing is decoded beyond what the
// header allows, and a picture larger than its header says is not handed out.
TEST(DecodePicture, DamagedHugeAndLyingHeicsGiveNothing) {
    SKIP_WITHOUT_HEVC_ENCODER();
    const std::string heic = Heic(640, 480);
    ASSERT_FALSE(heic.empty());
    const std::string huge = HeicClaiming(heic, 30000, 30000);
    EXPECT_EQ(PictureFormatOf(huge), PictureFormat::kHeic);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in half", heic.substr(0, heic.size() / 2)},
        {"cut after its boxes", heic.substr(0, heic.find("mdat") + 16)},
        {"900 megapixels claimed", huge},
        {"wider than the reader allows", HeicClaiming(heic, 40000, 2)},
        {"no size", HeicClaiming(heic, 0, 0)},
        {"a small header over a larger picture", HeicClaiming(heic, 64, 48)},
        {"only its file type box", heic.substr(0, 32)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodePicture(c.bytes).IsOk()) << c.name;
        EXPECT_FALSE(DecodePicture(c.bytes, 100).IsOk()) << c.name;
    }
    uint64_t width = 0;
    uint64_t height = 0;
    ASSERT_TRUE(PictureHeaderSize(huge, PictureFormat::kHeic, &width, &height));
    EXPECT_EQ(width * height, 900000000u) << "the size is read, so the decode is refused";
    // The coded picture's own size counts when it is larger than the size box claims: the
    // limit is checked against what the decoder would allocate.
    ASSERT_TRUE(
        PictureHeaderSize(HeicClaiming(heic, 64, 48), PictureFormat::kHeic, &width, &height));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
}

TEST(PictureFormatOf, HeifIsToldByTheBrandsOfItsFileTypeBox) {
    auto fileType = [](const std::string& major, const std::string& compatible) {
        std::string box(4, '\0');
        box += "ftyp" + major + std::string(4, '\0') + compatible;
        PutBigEndian32(&box, 0, static_cast<uint32_t>(box.size()));
        return box + std::string(64, '\0');
    };
    EXPECT_EQ(PictureFormatOf(fileType("heic", "mif1heic")), PictureFormat::kHeic);
    EXPECT_EQ(PictureFormatOf(fileType("mif1", "heic")), PictureFormat::kHeic);
    EXPECT_EQ(PictureFormatOf(fileType("isom", "mif1")), PictureFormat::kHeic);
    EXPECT_EQ(PictureFormatOf(fileType("isom", "iso2mp41")), PictureFormat::kNone) << "a video";
    EXPECT_EQ(PictureFormatOf(fileType("qt  ", "")), PictureFormat::kNone) << "a Live Photo's film";
    EXPECT_EQ(PictureFormatOf(fileType("avif", "avif")), PictureFormat::kNone);
    std::string after = fileType("isom", "iso2");
    after.replace(24, 4, "heic");
    EXPECT_EQ(PictureFormatOf(after), PictureFormat::kNone) << "a brand past the end of the box";
}

TEST(PictureHeaderSize, ReadsTheSizeWithoutDecoding) {
    uint64_t width = 0;
    uint64_t height = 0;
    ASSERT_TRUE(PictureHeaderSize(PngClaiming(20000, 10000), PictureFormat::kPng, &width, &height));
    EXPECT_EQ(width, 20000u);
    EXPECT_EQ(height, 10000u);
    ASSERT_TRUE(PictureHeaderSize(JpegClaiming(1234, 567), PictureFormat::kJpeg, &width, &height));
    EXPECT_EQ(width, 1234u);
    EXPECT_EQ(height, 567u);
    ASSERT_TRUE(PictureHeaderSize(GifWithFrame(300, 2), PictureFormat::kGif, &width, &height));
    EXPECT_EQ(width, 300u) << "the frame is wider than the screen";
    EXPECT_EQ(height, 2u);
}

// Only a regular file of the backup is read, through the reader: a FIFO answers at once
// (nothing blocks), links to files or devices outside are not followed, a file larger than
// the limit is not read. An encrypted backup gives its decrypted bytes once unlocked, and
// nothing before.
TEST(ReadBackedUpBytes, ReadsOnlyRegularFilesOfTheBackup) {
    for (const char* password : {"", "secret"}) {
        SCOPED_TRACE(*password == 0 ? "plain" : "encrypted");
        fixture::TempDir home;
        fixture::ScopedDataHome data(home.Path());
        fixture::BackupBuilder backup(data.BackupRoot(), "phone");
        if (*password != 0) {
            backup.EncryptWith(password);
        }
        std::map<std::string, std::string> stored;
        for (const char* name : {"photo", "fifo", "passwd", "zero", "large"}) {
            stored[name] = backup.AddFile("CameraRollDomain", std::string("Media/DCIM/") + name,
                                          name == std::string("photo") ? "picture bytes" : "x");
        }
        backup.Write();
        BackupRecord* record = testing_support::ListedBackup(backup.Folder());
        ASSERT_NE(record, nullptr);
        std::string bytes = "untouched";
        if (*password != 0) {
            EXPECT_FALSE(ReadBackedUpBytes(record, stored["photo"], &bytes)) << "still locked";
            ASSERT_EQ(UnlockBackup(record, password), 0);
        }
        ASSERT_EQ(unlink(stored["fifo"].c_str()), 0);
        ASSERT_EQ(mkfifo(stored["fifo"].c_str(), 0600), 0);
        ASSERT_EQ(unlink(stored["passwd"].c_str()), 0);
        ASSERT_EQ(symlink("/etc/passwd", stored["passwd"].c_str()), 0);
        ASSERT_EQ(unlink(stored["zero"].c_str()), 0);
        ASSERT_EQ(symlink("/dev/zero", stored["zero"].c_str()), 0);
        ASSERT_EQ(
            truncate(stored["large"].c_str(), static_cast<off_t>(harvest::kMaxPictureBytes + 32)),
            0);

        EXPECT_TRUE(ReadBackedUpBytes(record, stored["photo"], &bytes));
        EXPECT_EQ(bytes, "picture bytes");
        for (const char* refused : {"fifo", "passwd", "zero", "large"}) {
            bytes = "untouched";
            EXPECT_FALSE(ReadBackedUpBytes(record, stored[refused], &bytes)) << refused;
        }
        const std::string folder = record->folderPath;
        for (const std::string& refused :
             {folder + "missing", folder + "../../etc/passwd", std::string("/etc/passwd")}) {
            EXPECT_FALSE(ReadBackedUpBytes(record, refused, &bytes)) << refused;
        }
        EXPECT_FALSE(ReadBackedUpBytes(nullptr, stored["photo"], &bytes));
    }
}

}  // namespace
