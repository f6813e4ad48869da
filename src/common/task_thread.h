// Background tasks with a lifetime. A task is a function run on its own thread; it hands
// results back only as thread events aimed at a WeakTarget (common/events.h), so a result
// for a window that is gone is dropped. It can be cancelled: the function reads
// TaskControl::IsCancelled between its units of work and returns early. Every task is held
// by a TaskRegistry (one for the program), which the main frame's close cancels and waits
// for, so that no worker outlives the windows and the program ends through OnExit.
//
// Typical use, in a window that keeps `TaskTarget tasks_{this};` and binds wxEVT_THREAD:
//
//     scan_ = StartTask(tasks_.Weak(), [device](TaskControl& task) {
//         for (const Unit& unit : device.units) {
//             if (task.IsCancelled()) return;
//             QueueThreadEvent(task.Target(), kEventX, Work(unit));
//         }
//     });
//     ...
//     scan_.Cancel();   // Back pressed: the worker stops at its next unit
//
#ifndef COMMON_TASK_THREAD_H
#define COMMON_TASK_THREAD_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "common/events.h"

namespace task_detail {
// What a running task and its handles share.
struct TaskState {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};
}  // namespace task_detail

// The worker's side of a task: where its results go and whether it should stop.
class TaskControl {
  public:
    TaskControl(WeakTarget target, std::shared_ptr<task_detail::TaskState> state)
        : target_(std::move(target)), state_(std::move(state)) {}

    // True once the task was cancelled, or its target is gone: the worker should return
    // at its next unit of work. Safe on any thread.
    bool IsCancelled() const;
    // Where the task's results go (see QueueThreadEvent).
    const WeakTarget& Target() const { return target_; }

  private:
    WeakTarget target_;
    std::shared_ptr<task_detail::TaskState> state_;
};

// The owner's side of a task; copyable, empty by default. Cancelling an empty or ended task
// does nothing.
class TaskHandle {
  public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<task_detail::TaskState> state) : state_(std::move(state)) {}

    // Asks the task to stop; it returns at its next check (this does not wait).
    void Cancel() const;
    // True while the task's function has not returned.
    bool IsRunning() const;
    // Waits until the task's function has returned (at once for an empty handle); for a
    // window that must outlive its task. Handles no events meanwhile.
    void Wait() const;

  private:
    std::shared_ptr<task_detail::TaskState> state_;
};

// The function a task runs on its thread.
using TaskWork = std::function<void(TaskControl&)>;

// The running tasks of the program. Thread-safe.
class TaskRegistry {
  public:
    TaskRegistry() = default;
    // Cancels every task and waits for all of them.
    ~TaskRegistry();
    TaskRegistry(const TaskRegistry&) = delete;
    TaskRegistry& operator=(const TaskRegistry&) = delete;

    // The program's registry, which StartTask uses and the main frame's close empties.
    static TaskRegistry& Program();

    // Runs `work` on a new thread with results aimed at `target`. When no thread can be
    // made the work runs here, before this returns, so that its events are queued all the
    // same.
    TaskHandle Start(WeakTarget target, TaskWork work);
    // Asks every running task to stop.
    void CancelAll();
    // Waits until every task has ended, at most `limit`; true when none is left running.
    // Does not handle events: a task must not wait for the window thread.
    bool WaitAll(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // The number of tasks whose function has not returned.
    size_t RunningCount() const;

  private:
    struct Entry {
        std::shared_ptr<task_detail::TaskState> state;
        std::thread thread;
    };
    // Joins the threads of ended tasks; called with the lock held.
    void ReapLocked();

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::list<Entry> entries_;
};

// Starts `work` in the program's registry (TaskRegistry::Program().Start).
TaskHandle StartTask(WeakTarget target, TaskWork work);

#endif
