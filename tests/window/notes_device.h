// A device of many notes of 1 KB (markup in them), its other kinds loaded and empty: the
// large kind of the tests and benchmarks that watch the window.
#ifndef TESTS_WINDOW_NOTES_DEVICE_H
#define TESTS_WINDOW_NOTES_DEVICE_H

#include <memory>

#include <wx/string.h>

#include "domain/kind_obj.h"

namespace notes_device {

inline std::unique_ptr<harvest::Device> NotesDevice(int notes) {
    auto device = std::make_unique<harvest::Device>();
    for (auto& list : device->lists) {
        list = std::make_shared<harvest::RecordList>();
    }
    wxString body;
    while (body.length() < 1024) {
        body += "<div>A line of a note, <b>bold</b> in places &amp; plain.</div>";
    }
    for (int i = 0; i < notes; ++i) {
        harvest::Note* note = device->lists[kKindNotes]->AppendNew<harvest::Note>();
        note->createDate = "2013-05-31 11:33:20";
        note->title = wxString::Format("Note %d", i);
        note->body = body;
    }
    return device;
}

}  // namespace notes_device

#endif
