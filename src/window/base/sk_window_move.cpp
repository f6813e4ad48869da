// Window dragging.
#include "window/base/sk_window_move.h"

#include <memory>

#include <wx/toplevel.h>
#include <wx/utils.h>

void SkWindowMove::BeginMove(wxWindow* moved, wxWindow* handle, const wxMouseEvent& event,
                             wxPoint* offset) {
    if (!handle->HasCapture()) {
        handle->CaptureMouse();
    }
    // Both places asked of the display: the position a top-level window keeps is the last one
    // the window manager told, which can be behind where the window is.
    const wxPoint screen = handle->ClientToScreen(event.GetPosition());
    const wxPoint origin = moved->ClientToScreen(wxPoint(0, 0)) - moved->GetClientAreaOrigin();
    *offset = screen - origin;
}

void SkWindowMove::DragMove(wxWindow* moved, wxWindow* handle, const wxMouseEvent& event,
                            const wxPoint& offset) {
    if (!event.Dragging() || !event.LeftIsDown() || !handle->HasCapture()) {
        return;
    }
    // The pointer's place on the screen as the display has it now: the event's position goes
    // through the handle's last known place, which lags behind while the frame moves under a
    // busy window manager and would leave the frame short of where the pointer let go.
    moved->Move(wxGetMousePosition() - offset);
}

void SkWindowMove::EndMove(wxWindow*, wxWindow* handle) {
    if (handle->HasCapture()) {
        handle->ReleaseMouse();
    }
}

void SkWindowMove::MakeGrip(wxWindow* handle, std::function<bool(const wxPoint&)> grips) {
    // Shared by the handlers, which live as long as the handle.
    struct Drag {
        wxPoint offset;
        bool active = false;
    };
    auto drag = std::make_shared<Drag>();
    handle->Bind(wxEVT_LEFT_DOWN, [handle, grips, drag](wxMouseEvent& event) {
        event.Skip();
        if (grips && !grips(event.GetPosition())) {
            return;
        }
        BeginMove(wxGetTopLevelParent(handle), handle, event, &drag->offset);
        drag->active = true;
    });
    handle->Bind(wxEVT_MOTION, [handle, drag](wxMouseEvent& event) {
        event.Skip();
        if (drag->active) {
            DragMove(wxGetTopLevelParent(handle), handle, event, drag->offset);
        }
    });
    handle->Bind(wxEVT_LEFT_UP, [handle, drag](wxMouseEvent& event) {
        event.Skip();
        drag->active = false;
        EndMove(wxGetTopLevelParent(handle), handle);
    });
    handle->Bind(wxEVT_MOUSE_CAPTURE_LOST, [drag](wxMouseCaptureLostEvent&) {
        // The drag simply ends.
        drag->active = false;
    });
}
