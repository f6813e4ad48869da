// A probe of the window thread's answer: a thread of its own posts a ping into the event
// queue every 25 ms (the next one once the last was handled) and the window thread notes
// how long each ping waited for its turn. The longest wait is the longest time the window
// could not answer input or paint. Used by the GUI tests and by the benchmarks.
#ifndef TESTS_WINDOW_EVENT_PROBE_H
#define TESTS_WINDOW_EVENT_PROBE_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/event.h>

namespace event_probe {

class EventProbe {
  public:
    using Clock = std::chrono::steady_clock;

    explicit EventProbe(std::chrono::milliseconds interval = std::chrono::milliseconds(25))
        : interval_(interval) {
        handler_.Bind(wxEVT_THREAD, [this](wxThreadEvent&) {
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            longest_ = std::max(longest_, now - sent_);
            ++answered_;
            inFlight_ = false;
            wake_.notify_all();
        });
        pinger_ = std::thread([this] { Ping(); });
    }

    ~EventProbe() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            wake_.notify_all();
        }
        pinger_.join();
        // A ping still queued goes with the handler.
        handler_.DeletePendingEvents();
    }

    EventProbe(const EventProbe&) = delete;
    EventProbe& operator=(const EventProbe&) = delete;

    // The longest wait of a ping so far, a ping still waiting included.
    std::chrono::milliseconds Longest() const {
        std::lock_guard<std::mutex> lock(mutex_);
        Clock::duration longest = longest_;
        if (inFlight_) {
            longest = std::max(longest, Clock::now() - sent_);
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    }
    // The pings answered so far.
    int Answered() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }
    // Starts a new watch: the waits before now no longer count.
    void Restart() {
        std::lock_guard<std::mutex> lock(mutex_);
        longest_ = Clock::duration::zero();
        answered_ = 0;
        if (inFlight_) {
            sent_ = Clock::now();
        }
    }

  private:
    void Ping() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, interval_, [this] { return stop_; });
            // The next ping only once the last one was answered: a window thread that is
            // away makes one ping wait, and that wait is what counts.
            wake_.wait(lock, [this] { return stop_ || !inFlight_; });
            if (stop_) {
                break;
            }
            inFlight_ = true;
            sent_ = Clock::now();
            handler_.QueueEvent(new wxThreadEvent);
        }
    }

    const std::chrono::milliseconds interval_;
    wxEvtHandler handler_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool inFlight_ = false;
    Clock::time_point sent_;
    Clock::duration longest_ = Clock::duration::zero();
    int answered_ = 0;
    std::thread pinger_;
};

}  // namespace event_probe

#endif
