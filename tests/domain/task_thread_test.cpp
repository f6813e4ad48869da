// Background tasks, the thread events that carry their results, and the observer pair.
#include <atomic>
#include <chrono>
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

// A receiver that a test can destroy while a task still runs: the collector and its target.
struct Receiver {
    EventCollector collector;
    TaskTarget target{&collector};
};

// A payload that says when it is freed.
struct Tracked {
    explicit Tracked(std::atomic<int>* counter) : freed(counter) {}
    ~Tracked() { ++*freed; }
    std::atomic<int>* freed;
};

TEST(WeakTarget, EventsForAGoneTargetAreDroppedWithTheirPayload) {
    std::atomic<int> freed{0};
    auto receiver = std::make_unique<Receiver>();
    const WeakTarget weak = receiver->target.Weak();
    EXPECT_TRUE(weak.IsAlive());
    EXPECT_TRUE(QueueThreadEvent(weak, 1, std::make_shared<Tracked>(&freed)));
    EXPECT_EQ(freed, 0) << "a queued payload waits with its event";
    receiver.reset();  // gone before the loop ran: its queued event goes with it
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(weak.IsAlive());
    EXPECT_FALSE(QueueThreadEvent(weak, 2, std::make_shared<Tracked>(&freed)));
    EXPECT_EQ(freed, 2) << "a result for a gone target is freed at once";
    EXPECT_FALSE(QueueThreadEvent(WeakTarget(), 3)) << "an empty target drops everything";
}

TEST(Task, ResultsArriveInOrderAndTheTaskEnds) {
    Receiver receiver;
    // Last of the locals the tasks use, so that it goes first and waits for them.
    TaskRegistry registry;
    TaskHandle task = registry.Start(receiver.target.Weak(), [](TaskControl& control) {
        for (int id = 0; id < 5; ++id) {
            QueueThreadEvent(control.Target(), id, std::make_shared<Counter>(Counter{id}));
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return receiver.collector.events.size() == 5; }));
    EXPECT_EQ(receiver.collector.Ids(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(TakePayload<Counter>(*receiver.collector.events[4])->value, 4);
    EXPECT_TRUE(registry.WaitAll(std::chrono::seconds(20)));
    EXPECT_FALSE(task.IsRunning());
    EXPECT_EQ(registry.RunningCount(), 0u);
}

TEST(Task, EventsArriveInOrderAfterTheStartingHandlerReturns) {
    Receiver receiver;
    std::vector<std::string> log;
    receiver.collector.onEvent = [&](wxThreadEvent& event) {
        log.push_back("event " + std::to_string(event.GetId()));
    };
    std::atomic<bool> queued{false};
    TaskRegistry registry;
    wxEvtHandler starter;
    const wxEventTypeTag<wxCommandEvent> kStart(wxNewEventType());
    starter.Bind(kStart, [&](wxCommandEvent&) {
        registry.Start(receiver.target.Weak(), [&queued](TaskControl& control) {
            for (int id = 0; id < 3; ++id) {
                QueueThreadEvent(control.Target(), id);
            }
            queued = true;
        });
        // Even when the worker is done before the handler ends, its events wait for the loop.
        while (!queued) {
            wxMilliSleep(1);
        }
        log.push_back("handler returned");
    });
    starter.QueueEvent(new wxCommandEvent(kStart));
    ASSERT_TRUE(PumpUntil([&] { return receiver.collector.events.size() == 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{"handler returned", "event 0", "event 1", "event 2"}));
}

// Counts units until it is cancelled; each unit sleeps a little.
void CountUntilCancelled(TaskControl& control, std::atomic<int>* units) {
    while (!control.IsCancelled()) {
        ++*units;
        QueueThreadEvent(control.Target(), 0);
        wxMilliSleep(2);
    }
}

TEST(Task, CancelStopsTheWorkAtItsNextUnit) {
    Receiver receiver;
    std::atomic<int> units{0};
    // Last of the locals the tasks use, so that it goes first and waits for them.
    TaskRegistry registry;
    TaskHandle task = registry.Start(receiver.target.Weak(), [&](TaskControl& control) {
        CountUntilCancelled(control, &units);
    });
    ASSERT_TRUE(PumpUntil([&] { return units > 3; }));
    EXPECT_TRUE(task.IsRunning());
    EXPECT_FALSE(registry.WaitAll(std::chrono::milliseconds(50)))
        << "an uncancelled task keeps running";
    task.Cancel();
    EXPECT_TRUE(registry.WaitAll(std::chrono::seconds(20)));
    EXPECT_FALSE(task.IsRunning());
    const int atEnd = units;
    wxMilliSleep(20);
    EXPECT_EQ(units, atEnd) << "no work after the task ended";
}

TEST(Task, AGoneTargetCancelsItsTask) {
    auto receiver = std::make_unique<Receiver>();
    std::atomic<int> units{0};
    // Last of the locals the tasks use, so that it goes first and waits for them.
    TaskRegistry registry;
    TaskHandle task = registry.Start(receiver->target.Weak(), [&](TaskControl& control) {
        CountUntilCancelled(control, &units);
    });
    ASSERT_TRUE(PumpUntil([&] { return units > 3; }));
    receiver.reset();  // the window closes while the worker still queues to it
    EXPECT_TRUE(registry.WaitAll(std::chrono::seconds(20)));
    EXPECT_FALSE(task.IsRunning());
}

TEST(TaskRegistry, CancelAllAndWaitAllEndEveryTask) {
    Receiver receiver;
    std::atomic<int> units{0};
    std::atomic<int> ended{0};
    // Last of the locals the tasks use, so that it goes first and waits for them.
    TaskRegistry registry;
    for (int i = 0; i < 3; ++i) {
        registry.Start(receiver.target.Weak(), [&](TaskControl& control) {
            CountUntilCancelled(control, &units);
            wxMilliSleep(30);  // the last unit takes a while: WaitAll must wait for it
            ++ended;
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return units > 6; }));
    EXPECT_EQ(registry.RunningCount(), 3u);
    registry.CancelAll();
    EXPECT_TRUE(registry.WaitAll());
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(registry.RunningCount(), 0u);
}

TEST(TaskRegistry, DestructionCancelsAndWaits) {
    std::atomic<int> units{0};
    std::atomic<bool> ended{false};
    {
        TaskRegistry registry;
        registry.Start(WeakTarget(), [&](TaskControl& control) {
            // An empty target counts as gone only for results; cancel comes from the registry.
            while (!control.IsCancelled()) {
                ++units;
                wxMilliSleep(1);
            }
            ended = true;
        });
    }
    EXPECT_TRUE(ended);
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
