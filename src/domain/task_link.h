// The tie between a worker and the window that waits for its results. The window keeps a
// TaskHandle; the worker keeps the TaskLink it hands out. Results go through the link to a
// relay owned by the handle, which passes them on to the window on the window thread.
// When the handle goes (the window is gone, or it no longer wants the work), the link is
// cut and cancelled: nothing more is queued, what is queued is dropped with the relay, and
// the worker sees the cancellation between its units of work.
#ifndef DOMAIN_TASK_LINK_H
#define DOMAIN_TASK_LINK_H

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include <wx/event.h>

#include "common/events.h"

namespace harvest {

class TaskLink {
  public:
    explicit TaskLink(wxEvtHandler* relay);
    ~TaskLink();
    TaskLink(const TaskLink&) = delete;
    TaskLink& operator=(const TaskLink&) = delete;

    // True once the window no longer wants the work; any thread.
    bool Cancelled() const { return cancelled_.load(); }

    // Queues a thread event with the payload to the window, through the one thread-event
    // helper; dropped when the link is cut. Any thread.
    template <typename T>
    void Send(int id, std::shared_ptr<T> payload, const wxString& text = wxString()) {
        std::lock_guard<std::mutex> lock(mutex_);
        QueueThreadEvent(relay_, id, std::move(payload), text);
    }
    void Send(int id, const wxString& text = wxString());

    // Cancels the work and stops every later Send; after it returns no event is queued
    // through this link any more. Any thread.
    void Cut();

    // The number of links whose worker has not let go of them yet: work still running
    // somewhere, cancelled or not.
    static int Running();

  private:
    mutable std::mutex mutex_;
    wxEvtHandler* relay_;
    std::atomic<bool> cancelled_{false};
};

// The window's side of one worker: makes the link and the relay, and cuts the link when it
// is destroyed or cancelled. Window thread only.
class TaskHandle {
  public:
    // Results reach `receiver` (the window) as the thread events the worker sends.
    explicit TaskHandle(wxEvtHandler* receiver);
    ~TaskHandle();
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    // The link to hand to the worker.
    std::shared_ptr<TaskLink> Link() const { return link_; }
    // Cancels the work; no result of it reaches the window any more.
    void Cancel();

  private:
    wxEvtHandler* relay_;  // owned; deleted when cancelled
    std::shared_ptr<TaskLink> link_;
};

}  // namespace harvest

#endif
