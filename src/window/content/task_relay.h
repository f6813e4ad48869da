// One task of a window whose results the window can refuse before it goes itself: the
// task's events reach the window through a relay of their own, so that cancelling the task
// (Back during a scan, another list of thumbnails) also drops the results it had already
// queued. A window that goes takes its relays with it, cancelling their tasks.
#ifndef WINDOW_CONTENT_TASK_RELAY_H
#define WINDOW_CONTENT_TASK_RELAY_H

#include <wx/event.h>

#include "common/events.h"
#include "common/task_thread.h"

class TaskRelay {
  public:
    // The task's events go to `receiver`, which must outlive this object. Window thread.
    explicit TaskRelay(wxEvtHandler* receiver);
    // Cancels the task.
    ~TaskRelay();
    TaskRelay(const TaskRelay&) = delete;
    TaskRelay& operator=(const TaskRelay&) = delete;

    // Starts `work` in the program's registry, its results aimed at this relay.
    void Start(TaskWork work);
    // Cancels the task: it stops at its next check, and nothing it sent, before or after,
    // reaches the receiver. Safe while the relay is delivering one of the task's events.
    void Cancel();
    // True while the task's function has not returned.
    bool IsRunning() const { return task_.IsRunning(); }

  private:
    class Relay;
    Relay* relay_;  // owned; deleted after a cancel, when no event is being delivered
    TaskHandle task_;
};

#endif
