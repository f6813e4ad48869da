// Background tasks, the thread events that carry their results, and the observer pair.
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/thread.h>

#include "common/events.h"
#include "common/orb_subject.h"
#include "common/task_thread.h"
#include "test_support.h"

using testing_support::EventCollector;
using testing_support::PumpUntil;

namespace {

struct Counter {
    int value = 0;
};

TEST(ThreadEvent, PayloadMovesToTheReceiver) {
    EventCollector collector;
    auto payload = std::make_shared<Counter>();
    payload->value = 7;
    QueueThreadEvent(&collector, 3, std::move(payload), "0:19");
    EXPECT_EQ(payload, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return collector.events.size() == 1; }));

    wxThreadEvent& event = *collector.events[0];
    EXPECT_EQ(event.GetEventType(), wxEVT_THREAD);
    EXPECT_EQ(event.GetId(), 3);
    EXPECT_EQ(event.GetString(), "0:19");
    std::shared_ptr<Counter> taken = TakePayload<Counter>(event);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->value, 7);
    EXPECT_EQ(taken.use_count(), 1) << "the event keeps no reference once taken";
    EXPECT_EQ(TakePayload<Counter>(event), nullptr) << "a payload is taken once";
}

TEST(ThreadEvent, NoPayloadOrAnotherTypeGivesNull) {
    EventCollector collector;
    QueueThreadEvent(&collector, kEventThumbnailsDone);
    QueueThreadEvent(&collector, 1, std::make_shared<Counter>());
    ASSERT_TRUE(PumpUntil([&] { return collector.events.size() == 2; }));
    EXPECT_EQ(TakePayload<Counter>(*collector.events[0]), nullptr);
    EXPECT_TRUE(collector.events[0]->GetString().empty());
    EXPECT_EQ(TakePayload<std::string>(*collector.events[1]), nullptr);
}

TEST(ThreadEvent, ProgramEventTypesAreDistinct) {
    EXPECT_NE(static_cast<wxEventType>(EVT_UPDATE_RESULT),
              static_cast<wxEventType>(EVT_LANGUAGE_CHANGED));
    EXPECT_NE(static_cast<wxEventType>(EVT_UPDATE_RESULT), wxEVT_THREAD);
    EXPECT_NE(static_cast<wxEventType>(EVT_LANGUAGE_CHANGED), wxEVT_COMMAND_BUTTON_CLICKED);
}

// A run function that queues three events to the collector and then says so.
struct ThreeEventsTask {
    EventCollector* target = nullptr;
    std::atomic<bool>* queued = nullptr;
};

void QueueThree(void* data) {
    std::unique_ptr<ThreeEventsTask> task(static_cast<ThreeEventsTask*>(data));
    for (int id = 0; id < 3; ++id) {
        QueueThreadEvent(task->target, id);
    }
    *task->queued = true;
}

TEST(TaskThread, EventsArriveInOrderAfterTheStartingHandlerReturns) {
    EventCollector collector;
    std::vector<std::string> log;
    collector.onEvent = [&](wxThreadEvent& event) {
        log.push_back("event " + std::to_string(event.GetId()));
    };
    std::atomic<bool> queued{false};
    wxEvtHandler starter;
    const wxEventTypeTag<wxCommandEvent> kStart(wxNewEventType());
    starter.Bind(kStart, [&](wxCommandEvent&) {
        StartTask(new TaskThread(new ThreeEventsTask{&collector, &queued}, QueueThree));
        // Even when the worker is done before the handler ends, its events wait for the loop.
        while (!queued) {
            wxMilliSleep(1);
        }
        log.push_back("handler returned");
    });
    starter.QueueEvent(new wxCommandEvent(kStart));
    ASSERT_TRUE(PumpUntil([&] { return collector.events.size() == 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{"handler returned", "event 0", "event 1", "event 2"}));
}

// Records on which threads the three functions of a task ran.
struct ThreadRecord {
    wxThreadIdType startThread = 0;
    std::atomic<wxThreadIdType> runThread{0};
    std::atomic<wxThreadIdType> endThread{0};
    std::atomic<int> ends{0};
};

void RecordStart(void* data) {
    static_cast<ThreadRecord*>(data)->startThread = wxThread::GetCurrentId();
}
void RecordRun(void* data) {
    auto* record = static_cast<ThreadRecord*>(data);
    record->runThread = wxThread::GetCurrentId();
    wxMilliSleep(20);  // so that both tasks are alive at once
}
void RecordEnd(void* data) {
    auto* record = static_cast<ThreadRecord*>(data);
    record->endThread = wxThread::GetCurrentId();
    ++record->ends;
}

TEST(TaskThread, TwoTasksRunOnTheirOwnThreadsAndDeleteThemselves) {
    ThreadRecord first;
    ThreadRecord second;
    StartTask(new TaskThread(&first, RecordRun, RecordStart, RecordEnd));
    StartTask(new TaskThread(&second, RecordRun, RecordStart, RecordEnd));
    ASSERT_TRUE(PumpUntil([&] { return first.ends == 1 && second.ends == 1; }));

    const wxThreadIdType self = wxThread::GetCurrentId();
    EXPECT_EQ(first.startThread, self) << "start runs on the creating thread";
    EXPECT_EQ(second.startThread, self);
    EXPECT_NE(first.runThread, self);
    EXPECT_NE(first.runThread, second.runThread);
    // The end function runs in the destructor, which the detached thread runs itself.
    EXPECT_EQ(first.endThread, first.runThread);
    EXPECT_EQ(second.endThread, second.runThread);
}

TEST(TaskThread, NullFunctionsAreSkipped) {
    ThreadRecord record;
    StartTask(new TaskThread(&record, nullptr, nullptr, RecordEnd));
    ASSERT_TRUE(PumpUntil([&] { return record.ends == 1; }));
    EXPECT_EQ(record.runThread, 0u);
}

// An observer that writes down who notified it with what.
class Recorder : public OrbObserver {
  public:
    explicit Recorder(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    void Update(OrbSubject* subject, intptr_t value) override {
        subject_ = subject;
        log_->push_back(name_ + ":" + std::to_string(value));
    }
    OrbSubject* subject_ = nullptr;

  private:
    std::string name_;
    std::vector<std::string>* log_;
};

TEST(OrbSubject, NotifiesEveryObserverInOrderOfAttachment) {
    std::vector<std::string> log;
    OrbSubject subject;
    subject.Notify(5);  // no observer: nothing happens
    Recorder a("a", &log);
    Recorder b("b", &log);
    subject.Attach(&a);
    subject.Attach(&b);
    subject.Attach(&a);
    subject.Notify(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:1"}));
}

TEST(OrbSubject, ObserverOfTwoSubjectsTellsThemApart) {
    std::vector<std::string> log;
    OrbSubject list;
    OrbSubject kinds;
    Recorder screen("screen", &log);
    list.Attach(&screen);
    kinds.Attach(&screen);
    int device = 0;
    list.Notify(reinterpret_cast<intptr_t>(&device));
    EXPECT_EQ(screen.subject_, &list);
    kinds.Notify(0);
    EXPECT_EQ(screen.subject_, &kinds);
    EXPECT_EQ(log.back(), "screen:0");
    EXPECT_EQ(log.front(), "screen:" + std::to_string(reinterpret_cast<intptr_t>(&device)));
}

}  // namespace
