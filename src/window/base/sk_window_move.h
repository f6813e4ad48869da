// Moving a borderless window by dragging a painted area of it with the left button.
#ifndef WINDOW_BASE_SK_WINDOW_MOVE_H
#define WINDOW_BASE_SK_WINDOW_MOVE_H

#include <functional>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

// The three steps of a move. The caller binds the handle's mouse events to them and keeps
// the offset, the pointer's place relative to the moved window's corner, between calls.
class SkWindowMove {
  public:
    virtual ~SkWindowMove() = default;

    // On left button down: captures the mouse on the handle and fills the offset.
    static void BeginMove(wxWindow* moved, wxWindow* handle, const wxMouseEvent& event,
                          wxPoint* offset);
    // On motion: while the left button drags and the handle holds the capture, moves the
    // window so that the pointer keeps its place on it.
    static void DragMove(wxWindow* moved, wxWindow* handle, const wxMouseEvent& event,
                         const wxPoint& offset);
    // On left button up: releases the capture if the handle holds it.
    static void EndMove(wxWindow* moved, wxWindow* handle);

    // Binds the three steps on the handle, so that pressing the left button on it and
    // dragging moves its top-level window; `grips` (every point when empty) says which of
    // the handle's points start a move. Child windows of the handle keep their own clicks.
    static void MakeGrip(wxWindow* handle, std::function<bool(const wxPoint&)> grips = {});
};

#endif
