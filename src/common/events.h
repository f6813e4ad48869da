// The program's own events, and the one place where a worker's result becomes a thread
// event: QueueThreadEvent builds every wxEVT_THREAD event and moves its payload with it;
// TakePayload is how a handler takes that payload back. Results are aimed at a WeakTarget,
// so that a result for a window that is gone is dropped instead of reaching freed memory.
#ifndef COMMON_EVENTS_H
#define COMMON_EVENTS_H

#include <memory>
#include <mutex>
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
    kEventThumbnailBatch = 12,    // payload ThumbnailBatch, text "first:last"
    kEventThumbnailsDone = 13,    // no payload
    kEventExportDone = 14,        // payload ExportResult
    kEventBackupsListed = 15,     // payload DeviceList (the backup scan of the list screen)
    kEventBackupUnlocked = 16,    // payload int: what UnlockBackup answered
    kEventRecoveryProgress = 17,  // payload RecoveryProgress
    kEventRecoveryDone = 18,      // payload RecoveryResult
    kEventFolderOpened = 19,      // payload OpenedFolder (a backup folder the user chose)
};

namespace task_detail {
// What a TaskTarget and its WeakTargets share: the handler while it lives.
struct TargetState {
    std::mutex mutex;
    wxEvtHandler* handler = nullptr;
};
}  // namespace task_detail

// A handle on a receiver of events that may go away at any time: copyable, and safe to use
// and copy on any thread. An empty WeakTarget, or one whose TaskTarget is gone, drops
// whatever is queued to it.
class WeakTarget {
  public:
    WeakTarget() = default;

    // Queues `event` to the handler and takes ownership of it; when the handler is gone the
    // event is deleted and false is returned.
    bool Queue(wxEvent* event) const;
    // True while the handler lives (it may go the moment after).
    bool IsAlive() const;

  private:
    friend class TaskTarget;
    explicit WeakTarget(std::shared_ptr<task_detail::TargetState> state)
        : state_(std::move(state)) {}
    std::shared_ptr<task_detail::TargetState> state_;
};

// The receiving end that a window (or any event handler) keeps as a member, made with
// `this`: `TaskTarget tasks_{this};`. When the member is destroyed, with its window, every
// WeakTarget of it goes dead at once, and events it had already queued are discarded with
// the window's pending events. Window thread only.
class TaskTarget {
  public:
    explicit TaskTarget(wxEvtHandler* handler);
    ~TaskTarget();
    TaskTarget(const TaskTarget&) = delete;
    TaskTarget& operator=(const TaskTarget&) = delete;

    // A weak handle to hand to workers.
    WeakTarget Weak() const { return WeakTarget(state_); }

  private:
    std::shared_ptr<task_detail::TargetState> state_;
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
    explicit ThreadPayloadOf(std::shared_ptr<T> held) : value(std::move(held)) {}
    std::shared_ptr<T> value;
};

namespace task_detail {
// A new wxEVT_THREAD event with `id`, the boxed payload and a deep copy of `text`.
template <typename T>
wxThreadEvent* MakeThreadEvent(int id, std::shared_ptr<T> payload, const wxString& text) {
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
    return event;
}
}  // namespace task_detail

// Queues a new wxEVT_THREAD event with `id` (and `text`, when not empty) to `target`; false
// (and the event dropped, payload included) when the target is gone. The payload travels
// with the event: the sender hands over its reference and must not touch the object again.
// Safe on any thread.
template <typename T>
bool QueueThreadEvent(const WeakTarget& target, int id, std::shared_ptr<T> payload,
                      const wxString& text = wxString()) {
    return target.Queue(task_detail::MakeThreadEvent(id, std::move(payload), text));
}
// The same for an event without payload.
bool QueueThreadEvent(const WeakTarget& target, int id, const wxString& text = wxString());

// The older form, aimed at a raw handler that the caller guarantees to outlive the event's
// queueing (the frame's close waits for every task). A null target drops the event. Prefer
// the WeakTarget form in new code.
template <typename T>
void QueueThreadEvent(wxEvtHandler* target, int id, std::shared_ptr<T> payload,
                      const wxString& text = wxString()) {
    if (target == nullptr) {
        return;
    }
    target->QueueEvent(task_detail::MakeThreadEvent(id, std::move(payload), text));
}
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
