#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tovik/base/Log.h"
#include "tovik/base/Scheduler.h"

namespace tovik {
namespace {

// Writes what it sees into a shared log so tests can check the order of calls across targets.
class Probe : public Ref {
public:
    Probe(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}

    void update(float) { log->push_back(name); }
    void tick(float) { log->push_back(name + ".tick"); }
    void tock(float) { log->push_back(name + ".tock"); }

    std::string name;
    std::vector<std::string>* log;
};

using Log = std::vector<std::string>;

TEST(SchedulerTest, PerFrameUpdatesRunBySmallestPriorityThenRegistrationOrder) {
    Scheduler scheduler;
    Log log;
    Probe a("a", &log), b("b", &log), c("c", &log), d("d", &log), e("e", &log), paused("p", &log);
    Probe actions("actions", &log);

    scheduler.scheduleUpdate(&a, -5, false);
    scheduler.scheduleUpdate(&b, 0, false);
    scheduler.scheduleUpdate(&c, 3, false);
    scheduler.scheduleUpdate(&d, -5, false);
    scheduler.scheduleUpdate(&e, 3, false);
    scheduler.scheduleUpdate(&paused, 1, true);
    scheduler.scheduleUpdate(&actions, Scheduler::PRIORITY_SYSTEM, false);

    scheduler.update(0.016f);
    EXPECT_EQ(log, (Log{"actions", "a", "d", "b", "c", "e"}));
}

// Entries of hundreds of targets, some removed and their places taken by new ones: every
// target still runs once per frame in its priority's order, and timers in the order their
// targets first got one.
TEST(SchedulerTest, ManyTargetsComingAndGoingKeepTheirOrder) {
    Scheduler scheduler;
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 300; ++i) {
        probes.push_back(std::make_unique<Probe>(std::to_string(i), &log));
    }
    const auto priorityOf = [](int i) { return i % 3 - 1; };
    for (int i = 0; i < 200; ++i) {
        scheduler.scheduleUpdate(probes[i].get(), priorityOf(i), false);
        scheduler.schedule(schedule_selector(Probe::tick), probes[i].get(), 0.0f, false);
    }
    for (int i = 1; i < 200; i += 2) {
        scheduler.unscheduleAllForTarget(probes[i].get());
    }
    for (int i = 200; i < 300; ++i) {
        scheduler.scheduleUpdate(probes[i].get(), priorityOf(i), false);
        scheduler.schedule(schedule_selector(Probe::tick), probes[i].get(), 0.0f, false);
    }
    std::vector<int> live;
    for (int i = 0; i < 300; ++i) {
        if (i >= 200 || i % 2 == 0) {
            live.push_back(i);
        }
    }
    Log expected;
    for (int priority = -1; priority <= 1; ++priority) {
        for (int i : live) {
            if (priorityOf(i) == priority) {
                expected.push_back(std::to_string(i));
            }
        }
    }
    scheduler.update(0.016f);  // arms the timers
    EXPECT_EQ(log, expected);

    // The next frame: the same updates, then the timers.
    for (int i : live) {
        expected.push_back(std::to_string(i) + ".tick");
    }
    log.clear();
    scheduler.update(0.016f);
    EXPECT_EQ(log, expected);
    scheduler.unscheduleAll();
}

TEST(SchedulerTest, PerFrameCallbackGetsTheFrameTime) {
    Scheduler scheduler;
    float seen = 0.0f;
    int key = 0;
    scheduler.schedulePerFrame([&](float dt) { seen = dt; }, &key, 0, false);
    scheduler.update(0.25f);
    EXPECT_EQ(seen, 0.25f);
}

std::string s_logged;

TEST(SchedulerTest, FrameTimesThatAreNoDurationReachUpdatesAsZeroAndAreLogged) {
    Scheduler scheduler;
    std::vector<float> seen;
    int key = 0;
    scheduler.schedulePerFrame([&](float dt) { seen.push_back(dt); }, &key, 0, false);
    setLogConsoleHook([](const char* message) { s_logged += message; });
    for (const float frame : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(frame);
        s_logged.clear();
        seen.clear();
        scheduler.update(frame);
        EXPECT_EQ(seen, std::vector<float>{0.0f});
        EXPECT_NE(s_logged.find("frame time"), std::string::npos) << s_logged;
    }
    setLogConsoleHook(nullptr);
}

TEST(SchedulerTest, UnscheduleUpdateDuringUpdateStopsItAtOnceAndRemovesItAtTheEnd) {
    Scheduler scheduler;
    Log log;
    int first = 0, second = 0, third = 0;
    // "first" removes itself and "second"; "third" is removed and at once re-registered, which keeps it.
    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("first");
            scheduler.unscheduleUpdate(&first);
            scheduler.unscheduleUpdate(&second);
            scheduler.unscheduleUpdate(&third);
            scheduler.schedulePerFrame([&](float) { log.push_back("third-new"); }, &third, 0, false);
        },
        &first, 0, false);
    scheduler.schedulePerFrame([&](float) { log.push_back("second"); }, &second, 0, false);
    scheduler.schedulePerFrame([&](float) { log.push_back("third"); }, &third, 0, false);

    scheduler.update(0.1f);
    scheduler.update(0.1f);
    // Re-registering inside the update keeps the old callback.
    EXPECT_EQ(log, (Log{"first", "third", "third"}));
}

TEST(SchedulerTest, PriorityChangeInsideUpdateIsIgnoredAndOutsideMovesTheEntry) {
    Scheduler scheduler;
    Log log;
    Probe a("a", &log), b("b", &log);
    scheduler.scheduleUpdate(&a, 1, false);
    scheduler.scheduleUpdate(&b, 2, false);

    // Inside: b asks to move before a; nothing changes.
    int mover = 0;
    scheduler.schedulePerFrame([&](float) { scheduler.scheduleUpdate(&b, -1, false); }, &mover, 0, false);
    scheduler.update(0.1f);
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"a", "b"}));

    // Outside: the entry moves to its new place.
    scheduler.unscheduleUpdate(&mover);
    scheduler.scheduleUpdate(&b, -1, false);
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"b", "a"}));
}

// One timer, a sequence of frame times, and the ticks (0-based) at which it must fire with the
// elapsed time it is given.
struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    std::vector<float> frames;
    std::vector<std::pair<int, float>> firings;
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class TimerFiring : public Ref {
public:
    void fire(float elapsed) { firings.emplace_back(tick, elapsed); }
    int tick = 0;
    std::vector<std::pair<int, float>> firings;
};

class SchedulerTimerTable : public ::testing::TestWithParam<TimerCase> {};

TEST_P(SchedulerTimerTable, FiresOnTheExpectedTicks) {
    const TimerCase& c = GetParam();
    Scheduler scheduler;
    TimerFiring target;
    scheduler.schedule(schedule_selector(TimerFiring::fire), &target, c.interval, c.repeat, c.delay, false);
    for (size_t i = 0; i < c.frames.size(); ++i) {
        target.tick = static_cast<int>(i);
        scheduler.update(c.frames[i]);
    }
    EXPECT_EQ(target.firings, c.firings);
}

const std::vector<float> kQuarterFrames(12, 0.25f);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Timers, SchedulerTimerTable,
    ::testing::Values(
        // The first update only arms the timer; then it fires when the summed times reach 0.5.
        TimerCase{"ArmedByFirstUpdate", 0.5f, TK_REPEAT_FOREVER, 0.0f, {0.4f, 0.25f, 0.25f, 0.25f, 0.25f},
                  {{2, 0.5f}, {4, 0.5f}}},
        // A frame much longer than the interval fires once, not four times: the excess is dropped.
        TimerCase{"CatchUpFiresOncePerTick", 0.5f, TK_REPEAT_FOREVER, 0.0f, {2.0f, 2.0f, 2.0f},
                  {{1, 2.0f}, {2, 2.0f}}},
        TimerCase{"IntervalZeroFiresEveryTickFromTheSecond", 0.0f, TK_REPEAT_FOREVER, 0.0f, {0.1f, 0.1f, 0.1f},
                  {{1, 0.1f}, {2, 0.1f}}},
        // Repeat n fires n + 1 times, then the timer is gone.
        TimerCase{"RepeatTwoFiresThreeTimes", 0.25f, 2, 0.0f, kQuarterFrames, {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}}},
        TimerCase{"RepeatZeroFiresOnce", 0.25f, 0, 0.0f, kQuarterFrames, {{1, 0.25f}}},
        // A repeating timer with a delay: once after the delay, then every interval, with the time
        // beyond the delay carried over.
        TimerCase{"DelayThenIntervalWithCarryOver", 1.0f, 1, 0.25f, {0.0f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f},
                  {{1, 0.5f}, {3, 1.0f}}},
        // Forever with a delay: the delay first, then every interval counted from the carry-over.
        TimerCase{"ForeverWithDelay", 0.5f, TK_REPEAT_FOREVER, 1.0f, kQuarterFrames,
                  {{4, 1.0f}, {6, 0.5f}, {8, 0.5f}, {10, 0.5f}}},
        // A frame time that is no duration counts as no time: the timers go on from where they
        // were, whatever state they are in.
        TimerCase{"NaNFrameWhileArmed", 0.5f, TK_REPEAT_FOREVER, 0.0f, {0.25f, kNaN, 0.25f, 0.25f, 0.25f, 0.25f},
                  {{3, 0.5f}, {5, 0.5f}}},
        TimerCase{"InfiniteFrame", 0.5f, TK_REPEAT_FOREVER, 0.0f, {0.25f, kInfinity, 0.25f, 0.25f},
                  {{3, 0.5f}}},
        TimerCase{"MinusInfiniteFrame", 0.5f, TK_REPEAT_FOREVER, 0.0f, {0.25f, -kInfinity, 0.25f, 0.25f},
                  {{3, 0.5f}}},
        TimerCase{"NaNFrameDuringTheDelay", 1.0f, 1, 0.5f, {0.0f, 0.25f, kNaN, 0.25f, 0.5f, 0.5f},
                  {{3, 0.5f}, {5, 1.0f}}},
        TimerCase{"NaNFrameBetweenCountedFirings", 0.25f, 2, 0.0f, {0.0f, 0.25f, kNaN, 0.25f, 0.25f, 0.25f},
                  {{1, 0.25f}, {3, 0.25f}, {4, 0.25f}}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST(SchedulerTest, TimersFireTargetByTargetInTheOrderTargetsFirstGotATimer) {
    Scheduler scheduler;
    Log log;
    Probe a("a", &log), b("b", &log), c("c", &log);
    scheduler.schedule(schedule_selector(Probe::tick), &b, 0.0f, false);
    scheduler.schedule(schedule_selector(Probe::tick), &a, 0.0f, false);
    scheduler.schedule(schedule_selector(Probe::tick), &c, 0.0f, false);
    // A second timer of "b" joins b's place in the order, not the end.
    scheduler.schedule(schedule_selector(Probe::tock), &b, 0.0f, false);

    scheduler.update(0.1f);  // arms the timers
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"b.tick", "b.tock", "a.tick", "c.tick"}));

    // A target whose last timer went away and came back is new: it goes to the end.
    scheduler.unscheduleAllForTarget(&b);
    scheduler.schedule(schedule_selector(Probe::tick), &b, 0.0f, false);
    scheduler.update(0.1f);
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"a.tick", "c.tick", "b.tick"}));
}

TEST(SchedulerTest, SchedulingAnExistingSelectorOnlyChangesItsInterval) {
    Scheduler scheduler;
    TimerFiring target;
    scheduler.schedule(schedule_selector(TimerFiring::fire), &target, 1.0f, 0, 0.0f, false);
    scheduler.update(0.25f);  // arms
    // Repeat and delay stay (fires once), elapsed is not reset.
    scheduler.schedule(schedule_selector(TimerFiring::fire), &target, 0.5f, TK_REPEAT_FOREVER, 5.0f, false);
    for (int i = 0; i < 8; ++i) {
        target.tick = i;
        scheduler.update(0.25f);
    }
    EXPECT_EQ(target.firings, (std::vector<std::pair<int, float>>{{1, 0.5f}}));
}

// A target whose timers change the scheduler from inside their own callbacks.
class Meddler : public Ref {
public:
    Meddler(Scheduler* scheduler, Log* log) : scheduler(scheduler), log(log) {}

    void unscheduleSelf(float) {
        log->push_back("self");
        scheduler->unschedule(schedule_selector(Meddler::unscheduleSelf), this);
    }
    void after(float) { log->push_back("after"); }
    void addTimer(float) {
        log->push_back("add");
        scheduler->schedule(schedule_selector(Meddler::added), this, 0.0f, false);
    }
    void added(float) { log->push_back("added"); }
    void clearSelf(float) {
        log->push_back("clear");
        scheduler->unscheduleAllForTarget(this);
    }
    void clearAll(float) {
        log->push_back("clearAll");
        scheduler->unscheduleAll();
    }

    Scheduler* scheduler;
    Log* log;
};

TEST(SchedulerTest, TimerThatUnschedulesItselfSurvivesItsCallbackAndTheNextTimerStillFires) {
    Scheduler scheduler;
    Log log;
    Meddler target(&scheduler, &log);
    scheduler.schedule(schedule_selector(Meddler::unscheduleSelf), &target, 0.0f, false);
    scheduler.schedule(schedule_selector(Meddler::after), &target, 0.0f, false);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"self", "after", "after"}));
}

TEST(SchedulerTest, TimerAddedFromACallbackOfTheSameTargetIsArmedInTheSameFrame) {
    Scheduler scheduler;
    Log log;
    Meddler target(&scheduler, &log);
    scheduler.schedule(schedule_selector(Meddler::addTimer), &target, 0.0f, 0, 0.0f, false);
    scheduler.update(0.1f);  // arms addTimer
    scheduler.update(0.1f);  // addTimer fires (its only time) and the new timer is armed
    scheduler.update(0.1f);  // the new timer fires
    EXPECT_EQ(log, (Log{"add", "added"}));
}

TEST(SchedulerTest, UnschedulingAllTimersOfTheRunningTargetEndsItsLoop) {
    Scheduler scheduler;
    Log log;
    Meddler target(&scheduler, &log);
    int updates = 0;
    scheduler.schedulePerFrame([&](float) { ++updates; }, &target, 0, false);
    scheduler.schedule(schedule_selector(Meddler::clearSelf), &target, 0.0f, false);
    scheduler.schedule(schedule_selector(Meddler::after), &target, 0.0f, false);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    // The per-frame update went with the timers, but ran in the frame that removed it.
    EXPECT_EQ(log, (Log{"clear"}));
    EXPECT_EQ(updates, 2);
}

TEST(SchedulerTest, UnscheduleAllFromACallbackRemovesLaterTargetsBeforeTheyRun) {
    Scheduler scheduler;
    Log log;
    Meddler first(&scheduler, &log);
    Probe later("later", &log);
    scheduler.schedule(schedule_selector(Meddler::clearAll), &first, 0.0f, false);
    scheduler.schedule(schedule_selector(Probe::tick), &later, 0.0f, false);
    scheduler.scheduleUpdate(&later, 0, false);
    scheduler.update(0.1f);
    log.clear();
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"later", "clearAll"}));
}

// A target whose timers run what the test gives them (once), so that a test can change the
// scheduler from inside a timer's call.
class Scripted : public Ref {
public:
    Scripted(std::string name, Log* log) : name(std::move(name)), log(log) {}

    void a(float) { run("a", onA); }
    void b(float) { run("b", onB); }
    void c(float) { run("c", onC); }

    std::function<void()> onA, onB, onC;
    std::string name;
    Log* log;

private:
    void run(const char* which, std::function<void()>& hook) {
        log->push_back(name + "." + which);
        std::function<void()> once;
        once.swap(hook);
        if (once) {
            once();
        }
    }
};

// Timers removed from inside another timer's call, of the same target and of a later one, and
// many targets added while the targets are walked (the walk must hold nothing across a call).
TEST(SchedulerTest, TimersRemovedAndTargetsAddedFromInsideACallbackDuringTheWalk) {
    Scheduler scheduler;
    Log log;
    Scripted first("first", &log), middle("middle", &log), last("last", &log);
    std::vector<std::unique_ptr<Scripted>> added;
    for (int i = 0; i < 50; ++i) {
        added.push_back(std::make_unique<Scripted>("new" + std::to_string(i), &log));
    }
    scheduler.schedule(schedule_selector(Scripted::a), &first, 0.0f, false);
    scheduler.schedule(schedule_selector(Scripted::a), &middle, 0.0f, false);
    scheduler.schedule(schedule_selector(Scripted::b), &middle, 0.0f, false);
    scheduler.schedule(schedule_selector(Scripted::c), &middle, 0.0f, false);
    scheduler.schedule(schedule_selector(Scripted::a), &last, 0.0f, false);
    scheduler.update(0.1f);  // arms the timers

    first.onA = [&] {
        for (auto& target : added) {
            scheduler.schedule(schedule_selector(Scripted::a), target.get(), 0.0f, false);
        }
        scheduler.unschedule(schedule_selector(Scripted::a), &last);
    };
    // Removes the timer before it: the one after it still runs in this frame.
    middle.onB = [&] { scheduler.unschedule(schedule_selector(Scripted::a), &middle); };
    scheduler.update(0.1f);  // the added targets are armed at the end of this walk
    EXPECT_EQ(log, (Log{"first.a", "middle.a", "middle.b", "middle.c"}));

    log.clear();
    scheduler.update(0.1f);
    Log expected{"first.a", "middle.b", "middle.c"};
    for (int i = 0; i < 50; ++i) {
        expected.push_back("new" + std::to_string(i) + ".a");
    }
    EXPECT_EQ(log, expected);
    scheduler.unscheduleAll();
}

// A target that drops all its timers from inside one of them and schedules a new one keeps its
// place in the order; the new timer is armed in the next frame, as the running loop has passed it.
TEST(SchedulerTest, TargetClearedAndRescheduledFromItsOwnTimerKeepsItsPlace) {
    Scheduler scheduler;
    Log log;
    Scripted cleared("x", &log), other("y", &log);
    scheduler.schedule(schedule_selector(Scripted::a), &cleared, 0.0f, false);
    scheduler.schedule(schedule_selector(Scripted::b), &cleared, 0.0f, false);
    scheduler.schedule(schedule_selector(Scripted::a), &other, 0.0f, false);
    scheduler.update(0.1f);

    cleared.onA = [&] {
        scheduler.unscheduleAllForTarget(&cleared);
        scheduler.schedule(schedule_selector(Scripted::c), &cleared, 0.0f, false);
    };
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"x.a", "y.a", "y.a", "x.c", "y.a"}));
    scheduler.unscheduleAll();
}

// Per-frame entries added while the lists are walked: an entry placed after the one the walk
// goes on with runs in this frame; one placed before it, or in a list already walked, or behind
// the last entry, waits for the next. The callback that added them is intact when it goes on.
TEST(SchedulerTest, UpdatesAddedDuringTheWalkRunOnlyWhenPlacedAheadOfIt) {
    Scheduler scheduler;
    Log log;
    std::vector<int> targets(50);
    int next = 0;
    const auto add = [&](const std::string& name, int priority) {
        scheduler.schedulePerFrame([&log, name](float) { log.push_back(name); }, &targets[next++], priority, false);
    };
    const auto addOnce = [&](const std::string& name, int priority, std::function<void()> adds) {
        scheduler.schedulePerFrame(
            [&log, name, adds](float) mutable {
                log.push_back(name);
                std::function<void()> once;
                once.swap(adds);
                if (once) {
                    once();
                    log.push_back(name + " done");  // reads this callback's own state after the lists grew
                }
            },
            &targets[next++], priority, false);
    };

    addOnce("z1", 0, [&] {
        add("n", -1);  // the negative list is already walked
        for (int i = 0; i < 20; ++i) {
            add("z", 0);  // behind z2, the entry the walk goes on with
        }
    });
    add("z2", 0);
    addOnce("p5", 5, [&] {
        add("p3", 3);  // before the entry being called
        add("p7", 7);  // between it and p9, the entry the walk goes on with
    });
    add("p9", 9);
    addOnce("p10", 10, [&] { add("p11", 11); });  // behind the last entry

    scheduler.update(0.1f);
    Log expected{"z1", "z1 done", "z2"};
    expected.insert(expected.end(), 20, "z");
    expected.insert(expected.end(), {"p5", "p5 done", "p9", "p10", "p10 done"});
    EXPECT_EQ(log, expected);

    log.clear();
    scheduler.update(0.1f);
    expected = {"n", "z1", "z2"};
    expected.insert(expected.end(), 20, "z");
    expected.insert(expected.end(), {"p3", "p5", "p7", "p9", "p10", "p11"});
    EXPECT_EQ(log, expected);
}

// Most targets leave between frames, so their entries are swept out and the rest move: lookups
// by target must still find the right entry.
TEST(SchedulerTest, LookupsFindTheRightTargetAfterMostTargetsLeft) {
    Scheduler scheduler;
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 30; ++i) {
        probes.push_back(std::make_unique<Probe>(std::to_string(i), &log));
        scheduler.scheduleUpdate(probes.back().get(), 0, false);
        scheduler.schedule(schedule_selector(Probe::tick), probes.back().get(), 0.0f, false);
    }
    scheduler.update(0.1f);
    for (int i = 0; i < 27; ++i) {
        scheduler.unscheduleAllForTarget(probes[i].get());
    }
    scheduler.pauseTarget(probes[28].get());
    scheduler.schedule(schedule_selector(Probe::tock), probes[27].get(), 0.0f, false);
    scheduler.unschedule(schedule_selector(Probe::tick), probes[29].get());
    scheduler.schedule(schedule_selector(Probe::tick), probes[0].get(), 0.0f, false);

    scheduler.update(0.1f);  // arms the new timers
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"27", "29", "27.tick", "27.tock", "0.tick"}));
    scheduler.unscheduleAll();
}

TEST(SchedulerTest, PausingATargetPausesItsTimersAndItsUpdate) {
    Scheduler scheduler;
    Log log;
    Probe target("t", &log);
    scheduler.scheduleUpdate(&target, 0, false);
    scheduler.schedule(schedule_selector(Probe::tick), &target, 0.0f, false);
    scheduler.update(0.1f);

    scheduler.pauseTarget(&target);
    // A new timer of a paused target takes the target's state, not its own argument.
    scheduler.schedule(schedule_selector(Probe::tock), &target, 0.0f, false);
    log.clear();
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_TRUE(log.empty());

    scheduler.resumeTarget(&target);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"t", "t.tick", "t", "t.tick", "t.tock"}));
}

TEST(SchedulerTest, UnscheduleAllWithMinPriorityKeepsSmallerUpdatesAndDropsEveryTimer) {
    Scheduler scheduler;
    Log log;
    Probe negative("neg", &log), zero("zero", &log), positive("pos", &log), timed("timed", &log);
    scheduler.scheduleUpdate(&negative, -1, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.scheduleUpdate(&positive, 1, false);
    scheduler.schedule(schedule_selector(Probe::tick), &timed, 0.0f, false);

    scheduler.unscheduleAllWithMinPriority(0);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"neg", "neg"}));
}

TEST(SchedulerTest, NullAndUnknownTargetsAreIgnored) {
    Scheduler scheduler;
    Log log;
    Probe unknown("u", &log);
    scheduler.schedule(schedule_selector(Probe::tick), nullptr, 0.0f, false);
    scheduler.schedule(nullptr, &unknown, 0.0f, false);
    scheduler.unschedule(schedule_selector(Probe::tick), nullptr);
    scheduler.unschedule(schedule_selector(Probe::tick), &unknown);
    scheduler.unscheduleAllForTarget(nullptr);
    scheduler.unscheduleUpdate(nullptr);
    scheduler.unscheduleUpdate(&unknown);
    scheduler.pauseTarget(nullptr);
    scheduler.resumeTarget(&unknown);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_TRUE(log.empty());

    // The scheduler is unharmed: a real registration still works.
    scheduler.schedule(schedule_selector(Probe::tick), &unknown, 0.0f, false);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"u.tick"}));
}

TEST(SchedulerTest, TimersAreReleasedWhenDoneAndWhenTheSchedulerDies) {
    // The timer arrays hold the only reference: a finished timer and the scheduler's leftovers
    // must be freed (the sanitizer build reports any leak).
    Log log;
    Probe target("t", &log);
    {
        Scheduler scheduler;
        scheduler.schedule(schedule_selector(Probe::tick), &target, 0.0f, 0, 0.0f, false);
        scheduler.schedule(schedule_selector(Probe::tock), &target, 0.0f, false);
        for (int i = 0; i < 4; ++i) {
            scheduler.update(0.1f);
        }
    }
    EXPECT_EQ(log, (Log{"t.tick", "t.tock", "t.tock", "t.tock"}));
}

TEST(SchedulerTest, PostedFunctionsRunAfterTimersAndWhatTheyPostWaitsForTheNextFrame) {
    Scheduler scheduler;
    Log log;
    Probe target("t", &log);
    scheduler.schedule(schedule_selector(Probe::tick), &target, 0.0f, false);
    scheduler.update(0.1f);

    scheduler.performFunctionInTovikThread([&] {
        log.push_back("posted");
        scheduler.performFunctionInTovikThread([&] { log.push_back("posted again"); });
    });
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"t.tick", "posted"}));
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"t.tick", "posted", "t.tick", "posted again"}));
}

}  // namespace
}  // namespace tovik
