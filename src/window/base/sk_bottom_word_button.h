// A word button whose face is an icon with the label centred below it.
#ifndef WINDOW_BASE_SK_BOTTOM_WORD_BUTTON_H
#define WINDOW_BASE_SK_BOTTOM_WORD_BUTTON_H

#include "window/base/sk_word_button.h"

class SkBottomWordButton : public SkWordButton {
  public:
    SkBottomWordButton();

    // Keeps the three looks whole (each is one icon); the widths are not used.
    void SetBitmaps(const wxBitmap& normal, int leftWidth, int centerWidth, const wxBitmap& current,
                    const wxBitmap& pressed) override;
    // Sets the pixels between the icon and the label.
    void SetIconGap(int gap);

  protected:
    wxBitmap ComposeBitmap(const wxBitmap& left, const wxBitmap& center,
                           const wxBitmap& right) override;
    void CalcTextX() override;
    void CalcTextY() override;

    int icon_gap_;

  private:
    wxDECLARE_DYNAMIC_CLASS(SkBottomWordButton);
};

#endif
