// Background tasks: a detached thread that runs one function on one piece of data and
// deletes itself when the function returns. Workers hand results back only through events
// queued to a window (common/events.h).
#ifndef COMMON_TASK_THREAD_H
#define COMMON_TASK_THREAD_H

#include <wx/thread.h>

// A task function; it receives the task's user data.
using TaskFunction = void (*)(void* userData);

class TaskThread : public wxThread {
  public:
    // A detached thread for `run(userData)`; calls `start(userData)` now, on this thread, when
    // given. The user data is not owned by the thread (the run function frees it).
    TaskThread(void* userData, TaskFunction run, TaskFunction start = nullptr,
               TaskFunction end = nullptr);
    // Calls `end(userData)` when given; for a started task this runs on the worker after `run`.
    ~TaskThread() override;

  protected:
    ExitCode Entry() override;

  private:
    friend void StartTask(TaskThread* thread);

    void* userData_;
    TaskFunction run_;
    TaskFunction start_;
    TaskFunction end_;
};

// Starts the task on its own thread; from then on the thread object belongs to itself. When
// no thread can be made the task runs here, before this returns, so that its events are
// queued all the same.
void StartTask(TaskThread* thread);

#endif
