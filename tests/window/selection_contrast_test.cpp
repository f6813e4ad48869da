// Text stays readable: the theme's pairs of selection colours, the selected rows and kinds as
// they are drawn (with the keyboard focus in their window and without), and the messages on
// their bubbles reach the WCAG 2 contrast of 4.5:1 between text and background.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "common/image_util.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/kind_obj.h"
#include "screen_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/base/sk_word_button.h"
#include "window/content/sk_kind_message_window.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/sk_recovery_list_window.h"

// After wx: Xlib defines macros (None, Status, Bool) that wx headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using screen_test::Pump;
using screen_test::PumpUntil;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// WCAG 2: the relative luminance of an sRGB colour, and the contrast ratio of two colours
// (lighter + 0.05) / (darker + 0.05).
double Luminance(const Rgb& c) {
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(const Rgb& a, const Rgb& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Name(const Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
           ")";
}

TEST(Contrast, FollowsThePublishedValues) {
    EXPECT_NEAR(Contrast({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(Contrast({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
    // The grey that just passes on white, and the one just above it that fails.
    EXPECT_NEAR(Contrast({0x76, 0x76, 0x76}, {255, 255, 255}), 4.54, 0.005);
    EXPECT_NEAR(Contrast({0x77, 0x77, 0x77}, {255, 255, 255}), 4.48, 0.005);
}

// Every selection the theme describes (an element "selection-…" with a "text" colour in it),
// wherever it is in the description.
TEST(Contrast, EverySelectionOfTheThemeReadsAtFourAndAHalf) {
    SkinTable table;
    ASSERT_EQ(LoadSkin(GetSkinFilePath(), &table), 0);
    int pairs = 0;
    for (const auto& [key, entry] : table) {
        const std::string leaf = key.substr(key.rfind('/') + 1);
        const auto text = table.find(key + "/text");
        if (leaf.rfind("selection", 0) != 0 || text == table.end()) {
            continue;
        }
        ++pairs;
        const Rgb background{entry->x, entry->y, entry->width};
        const Rgb ink{text->second->x, text->second->y, text->second->width};
        EXPECT_GE(Contrast(ink, background), 4.5)
            << key << ": " << Name(ink) << " on " << Name(background);
    }
    // The pairs the item grids of the kind screen are drawn with.
    for (const char* key :
         {"/face/kindwindow/selection-active", "/face/kindwindow/selection-inactive"}) {
        EXPECT_NE(GetSkinEntry(table, wxString(key) + "/text"), nullptr) << key;
    }
    EXPECT_GE(pairs, 2);
}

// The messages of a conversation are written in the view's text colour on the middle piece
// of their bubble, sent and received.
TEST(Contrast, ConversationTextOnItsBubbles) {
    LoadSkin(GetSkinFilePath());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bubbles");
    const SkinEntry* place = GetSkinEntry("/face/kindwindow");
    ASSERT_NE(place, nullptr);
    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg2.png");
    auto* screen = new SkRecoveryKindWindow;
    ASSERT_TRUE(screen->Create(
        ImageUtil::NewCroppedBitmap(background, place->x, place->y, place->width, place->height),
        new wxPanel(frame), 1, wxPoint(0, 0), wxSize(place->width, place->height)));
    const wxColour ink = screen->GetMessageView()->GetForegroundColour();
    for (const char* piece : {"image/content/message/incoming_center.png",
                              "image/content/message/outgoing_center.png"}) {
        const wxImage image = ImageUtil::GetSkinBitmap(piece).ConvertToImage();
        ASSERT_TRUE(image.IsOk()) << piece;
        std::map<int, int> counts;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                if (!image.HasAlpha() || image.GetAlpha(x, y) == 255) {
                    ++counts[(image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) |
                             image.GetBlue(x, y)];
                }
            }
        }
        ASSERT_FALSE(counts.empty()) << piece;
        const int common =
            std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        const Rgb bubble{(common >> 16) & 0xff, (common >> 8) & 0xff, common & 0xff};
        const Rgb text{ink.Red(), ink.Green(), ink.Blue()};
        EXPECT_GE(Contrast(text, bubble), 4.5)
            << piece << ": " << Name(text) << " on " << Name(bubble);
    }
    frame->Destroy();
}

// --- As drawn ------------------------------------------------------------------------------

// The colours of a rectangle of the screen.
std::vector<Rgb> Grab(const wxRect& rect) {
    std::vector<Rgb> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return pixels;
    }
    XSync(display, False);
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                              static_cast<unsigned>(rect.width),
                              static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.push_back({static_cast<int>((p >> 16) & 0xff),
                                  static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)});
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

// Text drawn on a plain background: the background is the most common colour, the text's
// core the pixel farthest from it in contrast (the edges of the letters are blends).
struct Drawn {
    Rgb background;
    Rgb text;
    double contrast = 0;
};

Drawn Measure(wxWindow* window, const wxRect& rect) {
    const wxPoint origin = window->ClientToScreen(rect.GetPosition());
    const std::vector<Rgb> pixels = Grab(wxRect(origin, rect.GetSize()));
    std::map<int, int> counts;
    for (const Rgb& p : pixels) {
        ++counts[(p.r << 16) | (p.g << 8) | p.b];
    }
    Drawn drawn;
    if (counts.empty()) {
        return drawn;
    }
    const int common =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    drawn.background = {(common >> 16) & 0xff, (common >> 8) & 0xff, common & 0xff};
    for (const Rgb& p : pixels) {
        const double c = Contrast(p, drawn.background);
        if (c > drawn.contrast) {
            drawn.contrast = c;
            drawn.text = p;
        }
    }
    return drawn;
}

class DrawnSelection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        const SkinEntry* kind = GetSkinEntry("/face/kindwindow");
        ASSERT_NE(kind, nullptr);
        frame_ = new wxFrame(nullptr, wxID_ANY, "selection", wxPoint(0, 0),
                             wxSize(kind->width + 20, kind->height + 20));
        panel_ = new wxPanel(frame_);
        frame_->Show();
        frame_->Raise();
        Pump();
    }
    void TearDown() override {
        frame_->Destroy();
        Pump(20);
    }

    // Expects the text in `rect` of `window` to read at 4.5:1 on its background.
    void ExpectReadable(wxWindow* window, const wxRect& rect, const std::string& what) {
        window->Refresh();
        Pump(100);
        const Drawn drawn = Measure(window, rect);
        EXPECT_GE(drawn.contrast, 4.5) << what << ": " << Name(drawn.text) << " on "
                                       << Name(drawn.background);
        EXPECT_GT(Contrast(drawn.background, {255, 255, 255}), 1.25)
            << what << ": the selection is marked, not white";
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

// A selected row of the backup list, with the focus in the list and on a button.
TEST_F(DrawnSelection, BackupListRow) {
    const SkinEntry* place = GetSkinEntry("/face/listwindow");
    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg.png");
    auto* screen = new SkRecoveryListWindow;
    ASSERT_TRUE(screen->Create(
        ImageUtil::NewCroppedBitmap(background, place->x, place->y, place->width, place->height),
        panel_, 0, wxPoint(0, 0), wxSize(place->width, place->height)));
    Pump(50);
    PelGrid* grid = screen->GetGrid();
    grid->Show();
    grid->AppendRows(2);
    grid->SetCellValue(0, 0, "Anna's iPhone");
    grid->SelectRow(0);
    grid->GetGridWindow()->SetFocus();
    Pump(50);
    const wxRect cell = grid->CellToRect(0, 0);
    ExpectReadable(grid->GetGridWindow(), cell, "focused list");
    screen->GetScanButton()->SetFocus();
    Pump(50);
    ExpectReadable(grid->GetGridWindow(), cell, "list without the focus");
}

// The selected kind of the tree, and a selected row of the items, with and without focus.
TEST_F(DrawnSelection, KindTreeAndItemRow) {
    const SkinEntry* place = GetSkinEntry("/face/kindwindow");
    const wxBitmap background = ImageUtil::GetSkinBitmap("image/base/bg2.png");
    auto* screen = new SkRecoveryKindWindow;
    ASSERT_TRUE(screen->Create(
        ImageUtil::NewCroppedBitmap(background, place->x, place->y, place->width, place->height),
        panel_, 1, wxPoint(0, 0), wxSize(place->width, place->height)));
    harvest::Device device;
    device.deviceName = "Test iPhone";
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        device.lists[kind] = std::make_shared<harvest::RecordList>();
    }
    for (int i = 0; i < 3; ++i) {
        auto* note = device.lists[kKindNotes]->AppendNew<harvest::Note>();
        note->createDate = "2013-05-01 09:56:14";
        note->title = wxString::Format("Note %d", i);
    }
    screen->Update(nullptr, reinterpret_cast<intptr_t>(&device));
    Pump(30);
    SkTreeCtrl* tree = screen->GetTree();
    tree->SelectItem(screen->GetKindItem(kKindNotes));
    tree->SetFocus();
    Pump(50);
    wxRect label;
    ASSERT_TRUE(tree->GetBoundingRect(screen->GetKindItem(kKindNotes), label, true));
    ExpectReadable(tree, label, "focused tree");

    PelGrid* grid = screen->GetCurrentGrid();
    grid->SelectRow(1);
    grid->GetGridWindow()->SetFocus();
    Pump(50);
    ExpectReadable(tree, label, "tree without the focus");
    const wxRect cell = grid->CellToRect(1, 1);
    ExpectReadable(grid->GetGridWindow(), cell, "focused items");
    tree->SetFocus();
    Pump(50);
    ExpectReadable(grid->GetGridWindow(), cell, "items without the focus");
    screen->Update(nullptr, 0);
}

}  // namespace
