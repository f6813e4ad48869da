// The skinned buttons' state machine.
#include "window/base/sk_button_base.h"

wxIMPLEMENT_ABSTRACT_CLASS(SkButtonBase, wxControl);

SkButtonBase::SkButtonBase() {
    // Handlers are virtual: a pointer to the base's member still calls the override.
    Bind(wxEVT_PAINT, &SkButtonBase::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &SkButtonBase::OnEnterWindow, this);
    Bind(wxEVT_LEAVE_WINDOW, &SkButtonBase::OnLeaveWindow, this);
    Bind(wxEVT_LEFT_DOWN, &SkButtonBase::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &SkButtonBase::OnLeftDClick, this);
    Bind(wxEVT_LEFT_UP, &SkButtonBase::OnLeftUp, this);
}

bool SkButtonBase::Enable(bool enable) {
    state_ = enable ? kSkButtonNormal : kSkButtonDisabled;
    Refresh(false);
    Update();
    return wxControl::Enable(enable);
}

bool SkButtonBase::Disable() {
    return Enable(false);
}

wxSize SkButtonBase::DoGetBestSize() const {
    return GetSize();
}

void SkButtonBase::ChangeState(int state) {
    state_ = state;
    Refresh(false);
    Update();
}

void SkButtonBase::SendClick() {
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void SkButtonBase::OnEnterWindow(wxMouseEvent&) {
    ChangeState(kSkButtonCurrent);
}

void SkButtonBase::OnLeaveWindow(wxMouseEvent&) {
    if (IsEnabled()) {
        ChangeState(kSkButtonLeft);
    }
}

void SkButtonBase::OnLeftDown(wxMouseEvent&) {
    ChangeState(kSkButtonPressed);
}

void SkButtonBase::OnLeftDClick(wxMouseEvent&) {
    ChangeState(kSkButtonPressed);
}

void SkButtonBase::OnLeftUp(wxMouseEvent&) {
    if (state_ != kSkButtonPressed) {
        return;
    }
    ChangeState(kSkButtonReleased);
    SendClick();
}
