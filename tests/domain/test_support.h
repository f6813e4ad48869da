// Helpers of the domain tests: a handler that collects the thread events queued to it, and
// a pump that delivers queued events on the test's thread, which stands in for the window
// thread.
#ifndef TESTS_DOMAIN_TEST_SUPPORT_H
#define TESTS_DOMAIN_TEST_SUPPORT_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/event.h>

#include "backupcore.h"
#include "common/task_thread.h"
#include "domain/domain_ib.h"
#include "domain/kind_obj.h"

namespace testing_support {

// Delivers queued events until `done` holds or `seconds` have passed; true when it held.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        if (wxAppConsole* app = wxAppConsole::GetInstance()) {
            app->ProcessPendingEvents();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Keeps every wxEVT_THREAD event it receives, in the order of handling.
class EventCollector : public wxEvtHandler {
  public:
    EventCollector() { Bind(wxEVT_THREAD, &EventCollector::OnThread, this); }

    std::vector<std::unique_ptr<wxThreadEvent>> events;
    // Called for each event as it is handled, on the handling thread.
    std::function<void(wxThreadEvent&)> onEvent;

    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& event : events) {
            ids.push_back(event->GetId());
        }
        return ids;
    }

  private:
    void OnThread(wxThreadEvent& event) {
        if (onEvent) {
            onEvent(event);
        }
        events.emplace_back(static_cast<wxThreadEvent*>(event.Clone()));
    }
};

// Runs `work` here, before this returns, as a task aimed at `target` that nobody cancels.
inline void RunHere(const WeakTarget& target, const TaskWork& work) {
    TaskControl control(target, std::make_shared<task_detail::TaskState>());
    work(control);
}

// Waits until every task of the program has ended; true when none is left.
inline bool WaitForTasks() {
    return TaskRegistry::Program().WaitAll(std::chrono::seconds(20));
}

// A shared pointer to a list the test owns, for the tasks that share the lists they read.
inline std::shared_ptr<const harvest::RecordList> Shared(const harvest::RecordList& list) {
    return std::shared_ptr<const harvest::RecordList>(std::shared_ptr<void>(), &list);
}

// The reader's record of the backup folder `folder` (ending in "/") under the data folder
// the test has set (fixture::ScopedDataHome), listed through the program's binding; it lives
// until the service is released. Null when the folder is not listed.
inline BackupRecord* ListedBackup(const std::string& folder) {
    harvest::DomainIB::CreateService();
    for (const auto& device : harvest::DomainIB::ListDevices()) {
        if (device->backup != nullptr && device->backup->folderPath != nullptr &&
            folder == device->backup->folderPath) {
            return device->backup;
        }
    }
    return nullptr;
}

}  // namespace testing_support

#endif
