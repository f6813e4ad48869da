// Accessible names for owner-drawn controls: what a screen reader says for a control that
// draws its own label. Debian's wxWidgets has no wxAccessible, so the name goes to the
// GTK widget's ATK object.
#ifndef WINDOW_BASE_ACCESSIBLE_NAME_H
#define WINDOW_BASE_ACCESSIBLE_NAME_H

#include <wx/string.h>
#include <wx/window.h>

// The role a control is announced with; kOwn keeps the role the widget has (a native check
// box or text field).
enum class AccessibleRole { kPushButton, kTable, kTree, kDocument, kOwn };

// Gives the window's widget the accessible name, role and description (empty: none), and
// the window the name as its wx name. Call again when the language changes.
void SetAccessibleName(wxWindow* window, const wxString& name, AccessibleRole role,
                       const wxString& description = wxString());
// The accessible name of the window's widget; empty when it has none.
wxString GetAccessibleName(wxWindow* window);
// The accessible description of the window's widget; empty when it has none.
wxString GetAccessibleDescription(wxWindow* window);

#endif
