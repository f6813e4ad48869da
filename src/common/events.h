// The program's own events, and the one place where a worker's result becomes a thread
// event: QueueThreadEvent builds every wxEVT_THREAD event and moves its payload with it;
// TakePayload is how a handler takes that payload back.
#ifndef COMMON_EVENTS_H
#define COMMON_EVENTS_H

#include <memory>
#include <utility>

#include <wx/event.h>

// String: the newest version published for the application, or empty when the update check
// could not read it. Window id 0; sent to the application's top window.
wxDECLARE_EVENT(EVT_UPDATE_RESULT, wxCommandEvent);
// Integer: the interface language number chosen. Window id of the top window.
wxDECLARE_EVENT(EVT_LANGUAGE_CHANGED, wxCommandEvent);

// Ids of the program's wxEVT_THREAD events. Ids 0 to 10 are the KindCodes whose record lists
// the scan worker hands over.
enum ThreadEventId {
    kEventThumbnailBatch = 12,  // payload ThumbnailBatch, text "first:last"
    kEventThumbnailsDone = 13,  // no payload
    kEventExportDone = 14,      // payload ExportResult
};

// Every thread event carries one of these (empty when the event has no payload), so that the
// type a handler asks for can be checked.
class ThreadPayload {
  public:
    virtual ~ThreadPayload() = default;
};

template <typename T>
class ThreadPayloadOf : public ThreadPayload {
  public:
    explicit ThreadPayloadOf(std::shared_ptr<T> value) : value(std::move(value)) {}
    std::shared_ptr<T> value;
};

// Queues a new wxEVT_THREAD event with `id` (and `text`, when not empty) to `target`. The
// payload travels with the event: the sender hands over its reference and must not touch
// the object again. Safe on any thread; a null target drops the event.
template <typename T>
void QueueThreadEvent(wxEvtHandler* target, int id, std::shared_ptr<T> payload,
                      const wxString& text = wxString()) {
    if (target == nullptr) {
        return;
    }
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    std::shared_ptr<ThreadPayload> box;
    if (payload) {
        box = std::make_shared<ThreadPayloadOf<T>>(std::move(payload));
    }
    event->SetPayload(box);
    if (!text.empty()) {
        // A deep copy, so that no string buffer is shared between the threads.
        event->SetString(text.Clone());
    }
    target->QueueEvent(event);
}

// The same for an event without payload.
void QueueThreadEvent(wxEvtHandler* target, int id, const wxString& text = wxString());

// Takes the payload out of a thread event built by QueueThreadEvent; the caller becomes its
// only owner. Null when the event carries nothing or something of another type.
template <typename T>
std::shared_ptr<T> TakePayload(wxThreadEvent& event) {
    auto box = std::dynamic_pointer_cast<ThreadPayloadOf<T>>(
        event.GetPayload<std::shared_ptr<ThreadPayload>>());
    event.SetPayload(std::shared_ptr<ThreadPayload>());
    return box ? std::move(box->value) : nullptr;
}

#endif
