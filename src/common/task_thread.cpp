#include "common/task_thread.h"

TaskThread::TaskThread(void* userData, TaskFunction run, TaskFunction start, TaskFunction end)
    : wxThread(wxTHREAD_DETACHED), userData_(userData), run_(run), start_(start), end_(end) {
    if (start_ != nullptr) {
        start_(userData_);
    }
}

TaskThread::~TaskThread() {
    if (end_ != nullptr) {
        end_(userData_);
    }
}

wxThread::ExitCode TaskThread::Entry() {
    if (run_ != nullptr) {
        run_(userData_);
    }
    return 0;
}

void StartTask(TaskThread* thread) {
    if (thread == nullptr) {
        return;
    }
    if (thread->Create(0) != wxTHREAD_NO_ERROR) {
        // Without a thread the task would never run and its receiver would wait forever for
        // its events; a detached thread that was never started is deleted by its creator.
        thread->Entry();
        delete thread;
        return;
    }
    thread->Run();
}
