#include "domain/task_link.h"

#include <wx/app.h>

namespace harvest {

namespace {

std::atomic<int> running_links{0};

// Passes every thread event on to the window it serves, on the window thread.
class Relay : public wxEvtHandler {
  public:
    explicit Relay(wxEvtHandler* receiver) : receiver_(receiver) {
        Bind(wxEVT_THREAD, &Relay::OnThread, this);
    }

    // Serves nobody from now on: what it still holds is dropped as it comes. (Its pending
    // events are not deleted here: it may be the handler wx is delivering from.)
    void Orphan() { receiver_ = nullptr; }

  private:
    void OnThread(wxThreadEvent& event) {
        if (receiver_ != nullptr) {
            receiver_->SafelyProcessEvent(event);
        }
    }

    wxEvtHandler* receiver_;
};

}  // namespace

TaskLink::TaskLink(wxEvtHandler* relay) : relay_(relay) {
    ++running_links;
}

TaskLink::~TaskLink() {
    --running_links;
}

void TaskLink::Send(int id, const wxString& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    QueueThreadEvent(relay_, id, text);
}

void TaskLink::Cut() {
    cancelled_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    relay_ = nullptr;
}

int TaskLink::Running() {
    return running_links.load();
}

TaskHandle::TaskHandle(wxEvtHandler* receiver)
    : relay_(new Relay(receiver)), link_(std::make_shared<TaskLink>(relay_)) {}

TaskHandle::~TaskHandle() {
    Cancel();
}

void TaskHandle::Cancel() {
    // After Cut no worker queues to the relay, and an orphaned relay passes nothing on. It
    // may be handing an event to the window right now (a window that cancels from a
    // handler), so it is deleted later, not here.
    link_->Cut();
    if (relay_ == nullptr) {
        return;
    }
    static_cast<Relay*>(relay_)->Orphan();
    if (wxTheApp != nullptr) {
        wxTheApp->ScheduleForDestruction(relay_);
    } else {
        delete relay_;
    }
    relay_ = nullptr;
}

}  // namespace harvest
