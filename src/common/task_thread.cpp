#include "common/task_thread.h"

#include <system_error>

bool TaskControl::IsCancelled() const {
    return state_->cancelled.load() || !target_.IsAlive();
}

void TaskHandle::Cancel() const {
    if (state_) {
        state_->cancelled = true;
    }
}

bool TaskHandle::IsRunning() const {
    return state_ && !state_->finished.load();
}

void TaskHandle::Wait() const {
    while (IsRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TaskRegistry::~TaskRegistry() {
    CancelAll();
    WaitAll();
}

TaskRegistry& TaskRegistry::Program() {
    static TaskRegistry registry;
    return registry;
}

TaskHandle TaskRegistry::Start(WeakTarget target, TaskWork work) {
    auto state = std::make_shared<task_detail::TaskState>();
    auto body = [this, state, target = std::move(target), work = std::move(work)]() mutable {
        {
            TaskControl control(std::move(target), state);
            if (work) {
                work(control);
            }
            // The work's captures go here, on the worker, before the task counts as ended.
            work = nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        state->finished = true;
        ended_.notify_all();
    };
    // Shared, so that the body is still here when no thread could take it.
    auto shared = std::make_shared<decltype(body)>(std::move(body));
    std::unique_lock<std::mutex> lock(mutex_);
    ReapLocked();
    entries_.push_back(Entry{state, std::thread()});
    try {
        entries_.back().thread = std::thread([shared] { (*shared)(); });
    } catch (const std::system_error&) {
        // No thread: the work runs here, without the lock (it takes it at its end).
        entries_.pop_back();
        lock.unlock();
        (*shared)();
    }
    return TaskHandle(state);
}

void TaskRegistry::CancelAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& entry : entries_) {
        entry.state->cancelled = true;
    }
}

bool TaskRegistry::WaitAll(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto allEnded = [this] {
        for (const Entry& entry : entries_) {
            if (!entry.state->finished) {
                return false;
            }
        }
        return true;
    };
    bool ended = true;
    if (limit == std::chrono::milliseconds::max()) {
        ended_.wait(lock, allEnded);
    } else {
        ended = ended_.wait_for(lock, limit, allEnded);
    }
    ReapLocked();
    return ended;
}

size_t TaskRegistry::RunningCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t running = 0;
    for (const Entry& entry : entries_) {
        running += entry.state->finished ? 0 : 1;
    }
    return running;
}

void TaskRegistry::ReapLocked() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->state->finished) {
            // The function has returned; the thread only has its own end left.
            if (it->thread.joinable()) {
                it->thread.join();
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

TaskHandle StartTask(WeakTarget target, TaskWork work) {
    return TaskRegistry::Program().Start(std::move(target), std::move(work));
}
