#include "common/events.h"

wxDEFINE_EVENT(EVT_UPDATE_RESULT, wxCommandEvent);
wxDEFINE_EVENT(EVT_LANGUAGE_CHANGED, wxCommandEvent);

bool WeakTarget::Queue(wxEvent* event) const {
    if (event == nullptr) {
        return false;
    }
    if (state_) {
        // Held while queueing: the TaskTarget's destructor takes the same lock, so the
        // handler cannot go between the check and the queueing.
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->handler != nullptr) {
            state_->handler->QueueEvent(event);
            return true;
        }
    }
    delete event;
    return false;
}

bool WeakTarget::IsAlive() const {
    if (!state_) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->handler != nullptr;
}

TaskTarget::TaskTarget(wxEvtHandler* handler)
    : state_(std::make_shared<task_detail::TargetState>()) {
    state_->handler = handler;
}

TaskTarget::~TaskTarget() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->handler = nullptr;
}

bool QueueThreadEvent(const WeakTarget& target, int id, const wxString& text) {
    return QueueThreadEvent(target, id, std::shared_ptr<ThreadPayload>(), text);
}

void QueueThreadEvent(wxEvtHandler* target, int id, const wxString& text) {
    QueueThreadEvent(target, id, std::shared_ptr<ThreadPayload>(), text);
}
