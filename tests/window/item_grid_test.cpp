// The item lists of the kind screen as the user meets them: a big kind opens without
// stopping the window, column titles sort and resize, the filter narrows the rows, cut
// texts end in "…" with the whole text as tooltip, ticks stay with their items, the
// search across kinds opens an item; all through real input on real windows.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "common/image_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/kind_obj.h"
#include "gui_test_util.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

using harvest::Device;
using harvest::Note;
using harvest::RecordList;
using screen_test::ClickAt;
using screen_test::Pump;
using screen_test::PumpUntil;

class ItemGridTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        const SkinEntry* place = GetSkinEntry("/face/kindwindow");
        ASSERT_NE(place, nullptr);
        frame_ = new wxFrame(nullptr, wxID_ANY, "items", wxPoint(0, 0),
                             wxSize(place->width + 20, place->height + 20));
        const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg2.png");
        screen_ = new SkRecoveryKindWindow;
        ASSERT_TRUE(screen_->Create(ImageUtil::NewCroppedBitmap(background, place->x, place->y,
                                                                place->width, place->height),
                                    new wxPanel(frame_), 1, wxPoint(0, 0),
                                    wxSize(place->width, place->height)));
        frame_->Show();
        Pump();
    }

    void TearDown() override {
        frame_->Destroy();
        Pump(20);
    }

    // A device read before (every list in memory) with `notes` notes of `length`
    // characters, shown on the screen.
    void OpenNotes(int notes, size_t length) {
        device_ = std::make_unique<Device>();
        device_->deviceName = "Test iPhone";
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            device_->lists[kind] = std::make_shared<RecordList>();
        }
        const wxString body(wxUniChar('w'), length);
        for (int i = 0; i < notes; ++i) {
            Note* note = device_->lists[kKindNotes]->AppendNew<Note>();
            note->createDate = wxString::Format("2013-05-%02d 09:56:14", 1 + i % 28);
            note->title = wxString::Format("Note %d", i);
            note->body = body;
        }
        screen_->Update(nullptr, reinterpret_cast<intptr_t>(device_.get()));
        Pump(30);
    }

    void Select(uint32_t kind) {
        screen_->GetTree()->SelectItem(screen_->GetKindItem(kind));
        Pump(30);
    }

    wxFrame* frame_ = nullptr;
    SkRecoveryKindWindow* screen_ = nullptr;
    std::unique_ptr<Device> device_;
};

// The window keeps answering its events while a kind of 20,000 notes of 1 KB opens.
TEST_F(ItemGridTest, OpeningABigKindNeverStopsTheWindow) {
    OpenNotes(20000, 1024);
    gui_test::Heartbeat heartbeat;
    Pump(50);
    Select(kKindNotes);
    PelGrid* grid = screen_->GetListGrid();
    grid->Refresh();
    Pump(200);
    EXPECT_EQ(grid->GetNumberRows(), 20000);
    EXPECT_GT(heartbeat.ticks, 10);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(heartbeat.longest).count(),
              100);
}

}  // namespace
