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

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>

#include "backup_builder.h"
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

// A backup of the test's own under a data folder of its own, read through the reader: media
// copies read their files only through its record. Files are added in the clear; with a
// password the backup is written encrypted and unlocked.
class MediaBackup {
  public:
    explicit MediaBackup(const std::string& folder, const std::string& password = std::string())
        : home_(folder + "home"), builder_(home_.BackupRoot(), "phone"), password_(password) {
        if (!password_.empty()) {
            builder_.EncryptWith(password_);
        }
    }
    // Stores `bytes` as a camera-roll file; the path a result tree gives it.
    std::string Add(const std::string& name, const std::string& bytes) {
        return builder_.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/" + name, bytes);
    }
    // Writes the backup and lists it: the reader's record, unlocked when encrypted (unless
    // `unlock` is false).
    BackupRecord* Record(bool unlock = true) {
        builder_.Write();
        BackupRecord* record = ListedBackup(builder_.Folder());
        EXPECT_NE(record, nullptr) << "the backup is listed";
        if (record != nullptr && !password_.empty() && unlock) {
            EXPECT_EQ(UnlockBackup(record, password_.c_str()), 0);
        }
        return record;
    }

  private:
    fixture::ScopedDataHome home_;
    fixture::BackupBuilder builder_;
    std::string password_;
};

}  // namespace testing_support

#endif
