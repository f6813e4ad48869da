// Every kind's tree label, with a five-digit count, fits the kind screen's tree in each of
// the seven languages: measured on the screen's own tree, with its font, indent and width.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/panel.h>

#include "common/image_util.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/skin.h"
#include "domain/kind_table.h"
#include "screen_test_util.h"
#include "window/base/sk_tree_ctrl.h"
#include "window/content/sk_recovery_kind_window.h"

namespace {

using screen_test::Pump;

class KindLabelsFit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadSkin(GetSkinFilePath()); }

    void SetUp() override {
        const SkinEntry* place = GetSkinEntry("/face/kindwindow");
        ASSERT_NE(place, nullptr) << "the skin description of the build tree is read";
        frame_ = new wxFrame(nullptr, wxID_ANY, "kind labels", wxPoint(0, 0),
                             wxSize(place->width + 20, place->height + 20));
        screen_ = new SkRecoveryKindWindow;
        ASSERT_TRUE(screen_->Create(new wxBitmap(place->width, place->height),
                                    new wxPanel(frame_), 1, wxPoint(0, 0),
                                    wxSize(place->width, place->height), wxBORDER_SUNKEN));
        frame_->Show();
        Pump();
    }

    void TearDown() override {
        frame_->Destroy();
        Pump(20);
    }

    wxFrame* frame_ = nullptr;
    SkRecoveryKindWindow* screen_ = nullptr;
};

TEST_F(KindLabelsFit, EveryLabelWithAFiveDigitCountFitsInEveryLanguage) {
    const wxString folder = wxString::FromUTF8(HARVEST_BUILD_DIR) + "/Language";
    SkTreeCtrl* tree = screen_->GetTree();
    ASSERT_NE(tree, nullptr);
    const int width = tree->GetClientSize().GetWidth();
    ASSERT_GT(width, 100);
    for (const InterfaceLanguage& language : InterfaceLanguages()) {
        std::unique_ptr<wxLocale> locale(CreateLocale(language.number, folder));
        ASSERT_TRUE(locale->IsLoaded("language")) << language.catalogFolder;
        for (uint32_t code = 0; code < kKindCount; ++code) {
            const harvest::KindRow* kind = harvest::FindKind(code);
            ASSERT_NE(kind, nullptr);
            // As the screen labels a kind once it is read.
            const wxString label = wxGetTranslation(kind->label) + " (88888)";
            const wxTreeItemId item = screen_->GetKindItem(code);
            tree->SetItemText(item, label);
            wxRect text;
            ASSERT_TRUE(tree->GetBoundingRect(item, text, true));
            EXPECT_LE(text.GetRight(), width - 1)
                << language.catalogFolder << ": \"" << label.utf8_string() << "\" needs "
                << text.GetRight() + 1 << " of " << width << " pixels";
        }
    }
}

}  // namespace
