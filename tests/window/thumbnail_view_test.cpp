// The photo grid of the kind screen on real fixture backups: the window keeps answering while
// the thumbnail pool works, the tiles' layout read back from the screen, the preview window
// driven by real input, the play tile of movies and a HEIC thumbnail.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/panel.h>

#include "backup_builder.h"
#include "common/image_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "gui_test_util.h"
#include "media_bytes.h"
#include "photo_fixture.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_photo_check_cell_render.h"
#include "window/base/sk_tree_ctrl.h"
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
        const SkinEntry* place = GetSkinEntry("/face/kindwindow");
        ASSERT_NE(place, nullptr) << "the skin description of the build tree is read";
        frame_ = new wxFrame(nullptr, wxID_ANY, "photo grid", wxPoint(0, 0),
                             wxSize(place->width + 20, place->height + 20));
        const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg2.png");
        ASSERT_TRUE(background.IsOk());
        screen_ = new SkRecoveryKindWindow;
        ASSERT_TRUE(screen_->Create(ImageUtil::NewCroppedBitmap(background, place->x, place->y,
                                                                place->width, place->height),
                                    new wxPanel(frame_), 1, wxPoint(0, 0),
                                    wxSize(place->width, place->height), wxBORDER_SUNKEN));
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

    static fixture::PhotoAsset Asset(const std::string& name, const std::string& bytes) {
        fixture::PhotoAsset asset;
        asset.directory = "DCIM/100APPLE";
        asset.fileName = name;
        asset.bytes = bytes;
        return asset;
    }

    PelGrid* Grid() const { return screen_->GetThumbnailGrid(kKindCameraRoll); }

    void ShowCameraRoll() {
        screen_->GetTree()->SelectItem(screen_->GetKindItem(kKindCameraRoll));
    }

    screen_test::BackupRoot root_;
    screen_test::DialogRecorder dialogs_;
    wxFrame* frame_ = nullptr;
    SkRecoveryKindWindow* screen_ = nullptr;
};

// Two hundred photos, three of them large JPEGs: the pool makes every thumbnail while the
// window thread never stays away from its events for more than 100 ms.
TEST_F(PhotoGridTest, WindowKeepsAnsweringWhileThePoolMakesThumbnails) {
    std::vector<fixture::PhotoAsset> assets;
    const std::string small = Jpeg(320, 240, 200);
    const std::string large = Jpeg(4000, 3000, 90);
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
        assets.push_back(Asset(name, i % 70 == 5 ? large : small));
    }
    Open(assets);
    gui_test::Heartbeat heartbeat;
    ShowCameraRoll();
    ASSERT_TRUE(PumpUntil([&] { return screen_->GetBusyCount() == 0; }));
    EXPECT_GT(heartbeat.ticks, 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(heartbeat.longest).count(),
              100)
        << "the longest time the window thread was away from its events";
    ASSERT_EQ(Grid()->GetNumberRows(), 40);
    for (int row : {0, 1, 39}) {
        auto* tile = dynamic_cast<SkPhotoCheckCellRender*>(Grid()->PeekCellRenderer(row, 0));
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(tile->GetPhoto(), nullptr) << row;
        EXPECT_EQ(tile->GetPhoto()->GetSize(), wxSize(100, 75)) << row;
    }
}

}  // namespace
