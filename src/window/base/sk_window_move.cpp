// Window dragging.
#include "window/base/sk_window_move.h"

void SkWindowMove::BeginMove(wxWindow* moved, wxWindow* handle, const wxMouseEvent& event,
                             wxPoint* offset) {
    if (!handle->HasCapture()) {
        handle->CaptureMouse();
    }
    const wxPoint screen = handle->ClientToScreen(event.GetPosition());
    *offset = screen - moved->GetPosition();
}

void SkWindowMove::DragMove(wxWindow* moved, wxWindow* handle, const wxMouseEvent& event,
                            const wxPoint& offset) {
    if (!event.Dragging() || !event.LeftIsDown() || !handle->HasCapture()) {
        return;
    }
    moved->Move(handle->ClientToScreen(event.GetPosition()) - offset);
}

void SkWindowMove::EndMove(wxWindow*, wxWindow* handle) {
    if (handle->HasCapture()) {
        handle->ReleaseMouse();
    }
}
