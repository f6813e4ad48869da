// Pictures from a theme archive, pieces of bitmaps and masks turned into alpha.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "backup_builder.h"
#include "common/image_util.h"

namespace {

// A picture whose every pixel tells where it is: red = x, green = y, blue = x + y.
wxImage PatternImage(int width, int height) {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.SetRGB(x, y, static_cast<unsigned char>(x & 255),
                         static_cast<unsigned char>(y & 255),
                         static_cast<unsigned char>((x + y) & 255));
        }
    }
    return image;
}

std::string PngBytes(const wxImage& image) {
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// A theme archive with a 100 x 100 pattern and an entry that is not a picture.
class ThemeArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.Path() + "default.zip";
        wxFFileOutputStream file(path_);
        wxZipOutputStream zip(file);
        const std::string png = PngBytes(PatternImage(100, 100));
        zip.PutNextEntry("image/base/bg.png");
        zip.Write(png.data(), png.size());
        zip.PutNextEntry("image/base/broken.png");
        zip.Write("not a picture", 13);
        ASSERT_TRUE(zip.Close());
    }

    fixture::TempDir dir_;
    std::string path_;
};

TEST_F(ThemeArchive, LoadsAnEntryAsBitmap) {
    std::unique_ptr<wxBitmap> bitmap(ImageUtil::LoadArchiveBitmap(path_, "image/base/bg.png"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetSize(), wxSize(100, 100));
    const wxImage back = bitmap->ConvertToImage();
    EXPECT_EQ(back.GetRed(42, 17), 42);
    EXPECT_EQ(back.GetGreen(42, 17), 17);
}

TEST_F(ThemeArchive, MissingOrBrokenEntryGivesNullAndTheArchiveStaysUsable) {
    EXPECT_EQ(ImageUtil::LoadArchiveBitmap(path_, "image/base/none.png"), nullptr);
    EXPECT_EQ(ImageUtil::LoadArchiveBitmap(path_, "image/base/broken.png"), nullptr);
    EXPECT_EQ(ImageUtil::LoadArchiveBitmap(dir_.Path() + "none.zip", "image/base/bg.png"), nullptr);
    std::unique_ptr<wxBitmap> bitmap(ImageUtil::LoadArchiveBitmap(path_, "image/base/bg.png"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->IsOk());
}

TEST_F(ThemeArchive, WorkerLoadsImagesOnItsOwnThread) {
    wxImage loaded;
    wxImage missing;
    wxImage broken;
    std::thread worker([&] {
        loaded = ImageUtil::LoadArchiveImage(path_, "image/base/bg.png");
        missing = ImageUtil::LoadArchiveImage(path_, "image/none.png");
        broken = ImageUtil::LoadArchiveImage(path_, "image/base/broken.png");
    });
    worker.join();
    ASSERT_TRUE(loaded.IsOk());
    EXPECT_EQ(loaded.GetSize(), wxSize(100, 100));
    EXPECT_EQ(loaded.GetBlue(30, 40), 70);
    EXPECT_FALSE(missing.IsOk());
    EXPECT_FALSE(broken.IsOk());
    EXPECT_FALSE(ImageUtil::LoadArchiveImage(dir_.Path() + "none.zip", "image/base/bg.png").IsOk());
}

TEST(CropBitmap, GivesThePieceOfTheRectangle) {
    const wxBitmap source(PatternImage(100, 100));
    const wxBitmap piece = ImageUtil::CropBitmap(source, 10, 20, 30, 40);
    ASSERT_EQ(piece.GetSize(), wxSize(30, 40));
    const wxImage image = piece.ConvertToImage();
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 30; ++x) {
            ASSERT_EQ(image.GetRed(x, y), 10 + x) << x << "," << y;
            ASSERT_EQ(image.GetGreen(x, y), 20 + y) << x << "," << y;
            ASSERT_EQ(image.GetBlue(x, y), 30 + x + y) << x << "," << y;
        }
    }
    std::unique_ptr<wxBitmap> copy(ImageUtil::NewCroppedBitmap(source, 90, 90, 20, 20));
    ASSERT_EQ(copy->GetSize(), wxSize(20, 20));
    // The part inside the source is copied; the rest is whatever a new bitmap holds.
    EXPECT_EQ(copy->ConvertToImage().GetRed(5, 5), 95);
    // A missing skin entry gives an empty rectangle: no piece, and no assertion.
    EXPECT_FALSE(ImageUtil::CropBitmap(source, 0, 0, 0, 30).IsOk());
    EXPECT_FALSE(ImageUtil::CropBitmap(wxNullBitmap, 0, 0, 10, 10).IsOk());
}

TEST(MaskToAlpha, MakesExactlyTheMaskColourTransparent) {
    wxImage image(4, 1);
    image.SetRGB(0, 0, 0, 0, 0);
    image.SetRGB(1, 0, 255, 0, 0);
    image.SetRGB(2, 0, 0, 0, 0);
    image.SetRGB(3, 0, 0, 0, 1);
    image.SetMaskColour(0, 0, 0);
    ImageUtil::MaskToAlpha(image);
    EXPECT_FALSE(image.HasMask());
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.GetAlpha(0, 0), 0);
    EXPECT_EQ(image.GetAlpha(1, 0), 255);
    EXPECT_EQ(image.GetAlpha(2, 0), 0);
    EXPECT_EQ(image.GetAlpha(3, 0), 255);
    EXPECT_EQ(image.GetRed(1, 0), 255);
}

}  // namespace
