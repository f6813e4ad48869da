// Pieces shared by the two recovery screens.
#include "window/content/screen_common.h"

#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "common/paths.h"
#include "common/image_util.h"
#include "window/base/pel_grid.h"
#include "window/base/sk_word_button.h"
#include "window/base/skin_value.h"

void DressBigButton(SkWordButton* button, const wxBitmap& background) {
    const SkinEntry& crop = SkinValue("/face/base-button/big-button-crop");
    button->SetBitmaps(ImageUtil::GetSkinBitmap("image/base/big-normal.png"), crop.x, crop.width,
                       ImageUtil::GetSkinBitmap("image/base/big-current.png"),
                       ImageUtil::GetSkinBitmap("image/base/big-pressed.png"));
    button->SetBackground(background, kSkBackgroundCrop);
    button->SetForegroundColour(SkinColour("/face/base-button/big-button-crop/colour"));
    button->SetOffsetY(SkinValue("/face/base-button/big-button-crop/offsety").y);
}

wxFont BigButtonFont() {
    wxFont font = SkinFont("/face/base-button/big-button-crop/font");
    font.MakeBold();
    return font;
}

wxFont ArialFont(int pointSize) {
    return wxFont(pointSize > 0 ? pointSize : wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_SWISS,
                  wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial",
                  wxFONTENCODING_ISO8859_1);
}

void SetUpRowGrid(PelGrid* grid, const wxFont& labelFont) {
    grid->CreateGrid(0, 0, wxGrid::wxGridSelectCells);
    grid->SetColLabelSize(12);
    grid->SetRowLabelSize(0);
    grid->SetDefaultRowSize(36);
    grid->SetLabelFont(labelFont);
    grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    grid->HideCellEditControl();
    // Editing stays on; every cell is read-only instead.
    grid->EnableEditing(true);
    grid->SetCellHighlightPenWidth(0);
    grid->DisableDragRowSize();
    grid->DisableDragColSize();
    grid->UseNativeColHeader(true);
}

void ShowScreenMessage(const wxString& text) {
    wxMessageBox(text, GetApplicationTitle(), wxOK | wxCENTRE, nullptr);
}
