#include "window/content/task_relay.h"

#include <memory>
#include <utility>

#include <wx/app.h>

// Passes every thread event on to the window it serves, on the window thread.
class TaskRelay::Relay : public wxEvtHandler {
  public:
    explicit Relay(wxEvtHandler* receiver)
        : receiver_(receiver), target_(std::make_unique<TaskTarget>(this)) {
        Bind(wxEVT_THREAD, &Relay::OnThread, this);
    }

    WeakTarget Weak() const { return target_ ? target_->Weak() : WeakTarget(); }

    // Serves nobody from now on: nothing more can be queued, and what was queued is
    // dropped as it comes. (Its pending events are not deleted here: it may be the handler
    // that wx is delivering from.)
    void Orphan() {
        target_.reset();
        receiver_ = nullptr;
    }

  private:
    void OnThread(wxThreadEvent& event) {
        if (receiver_ != nullptr) {
            receiver_->SafelyProcessEvent(event);
        }
    }

    wxEvtHandler* receiver_;
    std::unique_ptr<TaskTarget> target_;
};

TaskRelay::TaskRelay(wxEvtHandler* receiver) : relay_(new Relay(receiver)) {}

TaskRelay::~TaskRelay() {
    Cancel();
}

void TaskRelay::Start(TaskWork work) {
    if (relay_ != nullptr) {
        task_ = StartTask(relay_->Weak(), std::move(work));
    }
}

void TaskRelay::Cancel() {
    task_.Cancel();
    if (relay_ == nullptr) {
        return;
    }
    relay_->Orphan();
    if (wxTheApp != nullptr) {
        wxTheApp->ScheduleForDestruction(relay_);
    } else {
        delete relay_;
    }
    relay_ = nullptr;
}
