// The mouse state machine that the skinned push buttons share: normal, current (hover),
// pressed, released, left and disabled, repainted at each change, with a click sent as a
// button command when the left button goes up over a pressed button. The look is each
// button's own OnPaint.
#ifndef WINDOW_BASE_SK_BUTTON_BASE_H
#define WINDOW_BASE_SK_BUTTON_BASE_H

#include <wx/control.h>

// Mouse states shared by the skinned buttons.
enum SkButtonState {
    kSkButtonNormal = 0,
    kSkButtonCurrent = 1,
    kSkButtonPressed = 2,
    kSkButtonReleased = 3,
    kSkButtonLeft = 4,
    kSkButtonDisabled = 6,
};

class SkButtonBase : public wxControl {
  public:
    // Binds the mouse handlers and the button's OnPaint.
    SkButtonBase();

    int GetState() const { return state_; }
    bool Enable(bool enable = true) override;
    // Same as Enable(false).
    virtual bool Disable();

  protected:
    virtual void OnPaint(wxPaintEvent& event) = 0;
    virtual void OnEnterWindow(wxMouseEvent& event);
    virtual void OnLeaveWindow(wxMouseEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnLeftDClick(wxMouseEvent& event);
    virtual void OnLeftUp(wxMouseEvent& event);

    // The button keeps the size it was given.
    wxSize DoGetBestSize() const override;

    // Sets the state and repaints at once.
    void ChangeState(int state);
    // Sends the button-click command event through the button's own handlers.
    void SendClick();

    int state_ = kSkButtonNormal;

  private:
    wxDECLARE_ABSTRACT_CLASS(SkButtonBase);
};

#endif
