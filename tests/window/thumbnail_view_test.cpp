// The photo grid of the kind screen on real fixture backups: the window keeps answering while
// the thumbnail pool works, the tiles' layout read back from the screen, the preview window
// driven by real input, the play tile of movies and a HEIC thumbnail.
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/panel.h>

#include "backup_builder.h"
#include "common/image_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/heic_bytes.h"
#include "gui_test_util.h"
#include "media_bytes.h"
#include "photo_fixture.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_photo_check_cell_render.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/picture_preview.h"
#include "window/content/sk_recovery_kind_window.h"

using screen_test::Pump;
using screen_test::PumpUntil;

namespace {

// A JPEG of the given size in one colour with a little noise, written by wx's libjpeg.
std::string Jpeg(int width, int height, unsigned char red) {
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        data[i * 3] = red;
        data[i * 3 + 1] = static_cast<unsigned char>(40 + i % 7);
        data[i * 3 + 2] = 60;
    }
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

class PhotoGridTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        screen_ = new SkRecoveryKindWindow;
        frame_ = screen_test::NewKindScreenFrame(screen_, "photo grid");
        ASSERT_NE(frame_, nullptr) << "the skin of the build tree holds the kind screen";
        frame_->Show();
        Pump();
    }

    void TearDown() override {
        PumpUntil([&] { return screen_->GetBusyCount() == 0; });
        frame_->Destroy();
        Pump(20);
    }

    // Writes a backup whose camera roll holds `assets` and opens it; the scan has ended.
    void Open(const std::vector<fixture::PhotoAsset>& assets) {
        fixture::BackupBuilder backup = root_.Backup("0-photos");
        backup.DeviceName("Test iPhone").SerialNumber("F2LT0000TEST").LastBackupDate(1370000000);
        fixture::AddPhotoLibrary(backup, assets);
        backup.Write();
        harvest::Device* device = root_.List().at(0).get();
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(device));
        ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    }

  public:
    static fixture::PhotoAsset Asset(const std::string& name, const std::string& bytes) {
        fixture::PhotoAsset asset;
        asset.directory = "DCIM/100APPLE";
        asset.fileName = name;
        asset.bytes = bytes;
        return asset;
    }

  protected:
    PelGrid* Grid() const { return screen_->GetThumbnailGrid(kKindCameraRoll); }

    void ShowCameraRoll() { screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindCameraRoll)); }

    screen_test::BackupRoot root_;
    screen_test::DialogRecorder dialogs_;
    wxFrame* frame_ = nullptr;
    SkRecoveryKindWindow* screen_ = nullptr;
};

// Six thousand photos, three of them 12-megapixel JPEGs: the pool makes every thumbnail while
// the window thread never stays away from its events for long (a pool sends batches faster
// than the window can make rows of them). Making them on the window thread would keep it away
// for seconds; the bound leaves room for a loaded machine, the benchmark holds the 100 ms.
TEST_F(PhotoGridTest, WindowKeepsAnsweringWhileThePoolMakesThumbnails) {
    std::vector<fixture::PhotoAsset> assets;
    const std::string small = Jpeg(320, 240, 200);
    const std::string large = Jpeg(4000, 3000, 90);
    for (int i = 0; i < 6000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
        assets.push_back(Asset(name, i % 2000 == 5 ? large : small));
    }
    Open(assets);
    // The gaps counted from the click on the kind to the end of the last batch.
    gui_test::Heartbeat heartbeat;
    heartbeat.ticks = 1;
    heartbeat.last = std::chrono::steady_clock::now();
    const auto start = heartbeat.last;
    ShowCameraRoll();
    ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    const auto end = std::chrono::steady_clock::now();
    const auto longest = std::max(heartbeat.longest, end - heartbeat.last);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 400)
        << "the longest time the window thread was away from its events, of "
        << std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count()
        << " ms in all (" << heartbeat.ticks << " ticks)";
    ASSERT_EQ(Grid()->GetNumberRows(), 1200);
    for (int row : {0, 1, 1199}) {
        auto* tile = dynamic_cast<SkPhotoCheckCellRender*>(Grid()->PeekCellRenderer(row, 0));
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(tile->GetPhoto(), nullptr) << row;
        EXPECT_EQ(tile->GetPhoto()->GetSize(), wxSize(100, 75)) << row;
    }
}

// The bounding box of the pixels of `image` within `tolerance` of `colour`; empty when none.
wxRect BoxOf(const wxImage& image, const wxColour& colour, int tolerance = 24) {
    int left = image.GetWidth();
    int top = image.GetHeight();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
                std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

// The screen rectangle of a grid cell, scrolled into view.
wxRect CellOnScreen(PelGrid* grid, int row, int col) {
    grid->MakeCellVisible(row, col);
    Pump(30);
    wxRect rect = grid->CellToRect(row, col);
    grid->CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
    rect.SetPosition(grid->GetGridWindow()->ClientToScreen(rect.GetPosition()));
    return rect;
}

// The preview window that is open, if any.
harvest::PicturePreview* OpenPreview() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* preview = dynamic_cast<harvest::PicturePreview*>(window)) {
            if (!preview->IsBeingDeleted()) {
                return preview;
            }
        }
    }
    return nullptr;
}

const wxColour kWide(220, 30, 30);
const wxColour kTall(30, 60, 220);
const wxColour kSquare(30, 170, 60);

std::vector<fixture::PhotoAsset> ThreePictures() {
    const auto png = [](uint32_t w, uint32_t h, const wxColour& c) {
        return fixture::PngBytes(w, h, fixture::Rgba{c.Red(), c.Green(), c.Blue(), 255});
    };
    return {PhotoGridTest::Asset("IMG_0001.PNG", png(400, 200, kWide)),
            PhotoGridTest::Asset("IMG_0002.PNG", png(100, 200, kTall)),
            PhotoGridTest::Asset("IMG_0003.PNG", png(300, 300, kSquare))};
}

// No row numbers; each thumbnail centred in its tile above the caption, whatever its shape;
// the file's date and size under the name, drawn.
TEST_F(PhotoGridTest, TilesCentreTheirThumbnailsAndShowDateAndSize) {
    Open(ThreePictures());
    ShowCameraRoll();
    ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    Pump(150);
    PelGrid* grid = Grid();
    EXPECT_EQ(grid->GetRowLabelSize(), 0) << "no spreadsheet row numbers";
    const wxColour colours[] = {kWide, kTall, kSquare};
    const wxSize sizes[] = {wxSize(100, 50), wxSize(50, 100), wxSize(100, 100)};
    for (int col = 0; col < 3; ++col) {
        auto* tile = dynamic_cast<SkPhotoCheckCellRender*>(grid->PeekCellRenderer(0, col));
        ASSERT_NE(tile, nullptr);
        EXPECT_FALSE(tile->GetDetail(0).empty()) << "the date of the file";
        EXPECT_FALSE(tile->GetDetail(1).empty()) << "the size of the file";
        EXPECT_EQ(tile->GetDetail(1).find(".0 B"), wxString::npos) << tile->GetDetail(1);
        const wxRect cell = CellOnScreen(grid, 0, col);
        const wxImage shot = gui_test::GrabScreen(cell);
        const wxRect box = BoxOf(shot, colours[col]);
        ASSERT_FALSE(box.IsEmpty()) << "the thumbnail is on the screen, col " << col;
        EXPECT_EQ(box.GetSize(), sizes[col]) << col;
        EXPECT_NEAR(box.x + box.width / 2.0, cell.width / 2.0, 1.5)
            << "centred across, col " << col;
        EXPECT_NEAR(box.y + box.height / 2.0, 6 + 50, 1.5) << "centred in its square, col " << col;
        // The two lines of details: dark text pixels in the lower part of the tile, on both
        // sides of its middle.
        int dark = 0;
        for (int y = box.GetBottom() + 30; y < cell.height - 2; ++y) {
            for (int x = 2; x < cell.width - 2; ++x) {
                dark += shot.GetRed(x, y) < 160 && shot.GetGreen(x, y) < 160 ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 40) << "the date and size are drawn, col " << col;
    }
}

// A double click opens the preview in place of ticking; the picture fits the window; arrows
// (keys and buttons) go to the previous and the next picture; Escape closes it.
TEST_F(PhotoGridTest, DoubleClickOpensThePreviewWhoseArrowsAndEscapeWork) {
    Open(ThreePictures());
    ShowCameraRoll();
    ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    PelGrid* grid = Grid();
    const wxRect cell = CellOnScreen(grid, 0, 0);
    wxUIActionSimulator input;
    input.MouseMove(cell.GetPosition() + wxPoint(cell.width / 2, 40));
    Pump(60);
    input.MouseDblClick();
    ASSERT_TRUE(
        PumpUntil([] { return OpenPreview() != nullptr && OpenPreview()->IsLoaded(); }, 10));
    harvest::PicturePreview* preview = OpenPreview();
    std::vector<int32_t> ticked;
    screen_->CollectChecked(&ticked);
    EXPECT_TRUE(ticked.empty()) << "the double click leaves the tick as it was";
    EXPECT_EQ(preview->GetIndex(), 0);
    EXPECT_EQ(preview->GetNameLine(), "IMG_0001.PNG");
    EXPECT_NE(preview->GetDetailLine().find("400 x 200 pixels"), wxString::npos)
        << preview->GetDetailLine();
    auto* tile = dynamic_cast<SkPhotoCheckCellRender*>(grid->PeekCellRenderer(0, 0));
    EXPECT_NE(preview->GetDetailLine().find(tile->GetDetail(1)), wxString::npos);

    // Fitted: as wide as the area (the picture is wider than the area's shape), centred.
    const wxRect area = preview->GetPictureArea();
    const wxRect shown = preview->GetPictureRect();
    EXPECT_EQ(shown.width, area.width);
    EXPECT_TRUE(area.Contains(shown));
    Pump(150);
    const wxRect onScreen(preview->ClientToScreen(area.GetPosition()), area.GetSize());
    const wxRect box = BoxOf(gui_test::GrabScreen(onScreen), kWide);
    EXPECT_NEAR(box.width, shown.width, 2);
    EXPECT_NEAR(box.height, shown.height, 2);

    input.Char(WXK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return preview->GetIndex() == 1 && preview->IsLoaded(); }, 10));
    EXPECT_EQ(preview->GetNameLine(), "IMG_0002.PNG");
    EXPECT_EQ(preview->GetPictureRect().height, area.height) << "a tall picture fits in height";
    EXPECT_TRUE(preview->GetPreviousButton()->IsEnabled());

    const wxButton* next = preview->GetNextButton();
    input.MouseMove(next->GetScreenPosition() +
                    wxPoint(next->GetSize().x / 2, next->GetSize().y / 2));
    Pump(60);
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return preview->GetIndex() == 2 && preview->IsLoaded(); }, 10));
    EXPECT_FALSE(preview->GetNextButton()->IsEnabled()) << "the last picture";
    input.Char(WXK_RIGHT);
    Pump(60);
    EXPECT_EQ(preview->GetIndex(), 2);
    Pump(100);
    const wxRect squareArea(preview->ClientToScreen(area.GetPosition()), area.GetSize());
    EXPECT_FALSE(BoxOf(gui_test::GrabScreen(squareArea), kSquare).IsEmpty());

    input.Char(WXK_LEFT);
    ASSERT_TRUE(PumpUntil([&] { return preview->GetIndex() == 1; }, 10));
    input.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([] { return OpenPreview() == nullptr; }, 5)) << "Escape closes it";
}

// A HEIC gets its thumbnail in the grid; movies that give no picture get the play tile,
// while a file that is no picture and no movie keeps the placeholder.
TEST_F(PhotoGridTest, HeicThumbnailAndPlayTilesOfMovies) {
    SKIP_WITHOUT_HEVC_ENCODER();
    const std::string heic = Heic(400, 300);
    ASSERT_FALSE(heic.empty());
    Open({Asset("IMG_0001.HEIC", heic), Asset("IMG_0001.MOV", fixture::MovBytes()),
          Asset("IMG_0002.mp4", "no movie a decoder would take"),
          Asset("IMG_0003.JPG", "not a picture")});
    ShowCameraRoll();
    ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    Pump(150);
    PelGrid* grid = Grid();
    const auto photo = [&](int col) {
        auto* tile = dynamic_cast<SkPhotoCheckCellRender*>(grid->PeekCellRenderer(0, col));
        return tile != nullptr ? tile->GetPhoto() : nullptr;
    };
    for (int col = 0; col < 4; ++col) {
        ASSERT_NE(photo(col), nullptr) << col;
    }

    // The HEIC's own picture (libheif's red, give or take its coding), centred.
    const wxRect heicCell = CellOnScreen(grid, 0, 0);
    const wxRect red = BoxOf(gui_test::GrabScreen(heicCell), wxColour(200, 30, 30), 30);
    EXPECT_EQ(red.GetSize(), wxSize(100, 75));
    EXPECT_NEAR(red.x + red.width / 2.0, heicCell.width / 2.0, 1.5);

    // Both movies: a dark frame with a light disc around a dark triangle, on the screen.
    for (int col : {1, 2}) {
        EXPECT_EQ(photo(col)->GetSize(), wxSize(100, 75)) << col;
        const wxRect cell = CellOnScreen(grid, 0, col);
        const wxImage shot = gui_test::GrabScreen(cell);
        const wxPoint at = SkPhotoCheckCellRender::PhotoPlace(wxRect(wxPoint(0, 0), cell.GetSize()),
                                                              wxSize(100, 75));
        const int radius = 75 * 3 / 10;
        const auto shade = [&](int x, int y) { return int(shot.GetGreen(at.x + x, at.y + y)); };
        EXPECT_LT(shade(3, 3), 80) << "the dark frame, col " << col;
        EXPECT_GT(shade(50 - radius * 6 / 10, 37), 200) << "the disc, col " << col;
        EXPECT_LT(shade(50, 37), 80) << "the play mark in the disc, col " << col;
    }

    const wxBitmap placeholder = ImageUtil::GetSkinBitmap("image/content/unload_picture.png");
    ASSERT_TRUE(placeholder.IsOk());
    EXPECT_EQ(photo(3)->GetSize(), placeholder.GetSize()) << "a broken JPEG keeps the placeholder";
}

}  // namespace
