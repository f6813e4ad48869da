// The program's grid under real clicks: Ctrl+click toggles whole rows, a click below the
// last row clears the selection; and its row helpers.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "gui_test_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_photo_check_cell_render.h"

using gui_test::Pump;

namespace {

class PelGridTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(100, 100), wxSize(500, 400));
        wxPanel* host = new wxPanel(frame_);
        grid_ = new PelGrid;
        ASSERT_TRUE(grid_->Create(host, wxID_ANY, wxPoint(0, 0), wxSize(480, 380)));
        grid_->CreateGrid(5, 3);
        frame_->Show();
        input_.MouseMove(5, 5);
        Pump();
    }
    void TearDown() override {
        frame_->Destroy();
        Pump(50);
    }

    // Screen point in the middle of a cell.
    wxPoint CellCentre(int row, int col) {
        const wxRect rect = grid_->CellToRect(row, col);
        return grid_->GetGridWindow()->ClientToScreen(rect.GetPosition() +
                                                      wxPoint(rect.width / 2, rect.height / 2));
    }

    void Click(const wxPoint& screen, bool control) {
        input_.MouseMove(screen);
        Pump(80);
        if (control) {
            input_.KeyDown(WXK_CONTROL);
            Pump(50);
        }
        input_.MouseClick();
        Pump(80);
        if (control) {
            input_.KeyUp(WXK_CONTROL);
        }
        Pump();
    }

    std::vector<int> SelectedRows() {
        wxArrayInt rows = grid_->GetSelectedRows();
        std::vector<int> list(rows.begin(), rows.end());
        std::sort(list.begin(), list.end());
        return list;
    }

    wxFrame* frame_ = nullptr;
    PelGrid* grid_ = nullptr;
    wxUIActionSimulator input_;
};

TEST_F(PelGridTest, CtrlClickTogglesOnlyTheClickedRow) {
    grid_->SelectRow(1, false);
    grid_->SelectRow(3, true);
    Click(CellCentre(3, 1), true);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1})) << "row 3 off, row 1 kept";
    Click(CellCentre(2, 2), true);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2})) << "row 2 added whole";
}

TEST_F(PelGridTest, ClickBelowTheLastRowClearsTheSelection) {
    grid_->SelectRow(1, false);
    grid_->SelectRow(2, true);
    const wxRect last = grid_->CellToRect(4, 0);
    Click(grid_->GetGridWindow()->ClientToScreen(wxPoint(last.x + 10, last.GetBottom() + 40)),
          false);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_TRUE(grid_->GetAllSelectedRows().empty());
}

TEST_F(PelGridTest, AllSelectedRowsListsRowsThenBlocks) {
    grid_->SelectBlock(2, 0, 4, 1, false);
    grid_->SelectRow(4, true);
    const wxArrayInt rows = grid_->GetAllSelectedRows();
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.end()), (std::vector<int>{4, 2, 3, 4}));
}

TEST_F(PelGridTest, RemoveRowsOfNoneChangesNothing) {
    EXPECT_FALSE(grid_->RemoveRows(0, 0));
    EXPECT_EQ(grid_->GetNumberRows(), 5);
    EXPECT_TRUE(grid_->RemoveRows(1, 2));
    EXPECT_EQ(grid_->GetNumberRows(), 3);
    grid_->DeleteAllRows();
    EXPECT_EQ(grid_->GetNumberRows(), 0);
    grid_->DeleteAllRows();
    EXPECT_EQ(grid_->GetNumberRows(), 0);
}

TEST_F(PelGridTest, ColumnHelpersSetLabelsAndHideTheRest) {
    grid_->SetColumn(0, "Name", 120);
    EXPECT_EQ(grid_->GetColLabelValue(0), "Name");
    EXPECT_EQ(grid_->GetColSize(0), 120);
    grid_->HideColumnsFrom(1);
    EXPECT_EQ(grid_->GetColSize(1), 0);
    EXPECT_EQ(grid_->GetColSize(2), 0);
    EXPECT_EQ(grid_->GetColSize(0), 120);
}

TEST_F(PelGridTest, PeekedRendererNeedsNoRelease) {
    SkPhotoCheckCellRender* renderer = new SkPhotoCheckCellRender;
    grid_->SetCellRenderer(0, 0, renderer);
    EXPECT_EQ(grid_->PeekCellRenderer(0, 0), renderer);
    EXPECT_EQ(grid_->PeekCellRenderer(0, 0), renderer);
    EXPECT_EQ(renderer->GetRefCount(), 1) << "only the cell holds it";
}

}  // namespace
