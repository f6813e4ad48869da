// Accessible names through ATK.
#include "window/base/accessible_name.h"

#include <gtk/gtk.h>

namespace {

AtkObject* AccessibleOf(wxWindow* window) {
    GtkWidget* widget = window != nullptr ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name, AccessibleRole role,
                       const wxString& description) {
    if (window == nullptr) {
        return;
    }
    window->SetName(name);
    AtkObject* accessible = AccessibleOf(window);
    if (accessible == nullptr) {
        return;
    }
    atk_object_set_name(accessible, name.utf8_str());
    switch (role) {
        case AccessibleRole::kPushButton:
            atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON);
            break;
        case AccessibleRole::kTable:
            atk_object_set_role(accessible, ATK_ROLE_TABLE);
            break;
        case AccessibleRole::kTree:
            atk_object_set_role(accessible, ATK_ROLE_TREE);
            break;
        case AccessibleRole::kDocument:
            atk_object_set_role(accessible, ATK_ROLE_DOCUMENT_TEXT);
            break;
        case AccessibleRole::kOwn:
            break;
    }
    if (!description.empty()) {
        atk_object_set_description(accessible, description.utf8_str());
    }
}

wxString GetAccessibleName(wxWindow* window) {
    AtkObject* accessible = AccessibleOf(window);
    const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
    return name != nullptr ? wxString::FromUTF8(name) : wxString();
}

wxString GetAccessibleDescription(wxWindow* window) {
    AtkObject* accessible = AccessibleOf(window);
    const char* text = accessible != nullptr ? atk_object_get_description(accessible) : nullptr;
    return text != nullptr ? wxString::FromUTF8(text) : wxString();
}
