// The accessibility tree of a window as a screen reader reads it: "role:name" of every ATK
// object below the window's own, and a look-up in it.
#ifndef TESTS_WINDOW_ATK_TREE_H
#define TESTS_WINDOW_ATK_TREE_H

#include <algorithm>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/window.h>

namespace atk_tree {

inline void Dump(AtkObject* object, int depth, std::vector<std::string>* out) {
    if (object == nullptr || depth > 40) {
        return;
    }
    const char* name = atk_object_get_name(object);
    out->push_back(std::string(atk_role_get_name(atk_object_get_role(object))) + ":" +
                   (name != nullptr ? name : ""));
    for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(object, i);
        Dump(child, depth + 1, out);
        if (child != nullptr) {
            g_object_unref(child);
        }
    }
}

// The lines of the tree of `window`'s widget.
inline std::vector<std::string> Of(wxWindow* window) {
    std::vector<std::string> lines;
    Dump(gtk_widget_get_accessible(static_cast<GtkWidget*>(window->GetHandle())), 0, &lines);
    return lines;
}

inline bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The tree as one text, for a failure's message.
inline std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

}  // namespace atk_tree

#endif
