// One scheduler frame and one event dispatch at the load of a busy game scene, with the heap
// allocations each makes counted: the frame paths are meant to allocate nothing.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Scheduler.h"
#include "tovik/base/Touch.h"


namespace {

using namespace tovik;

class Target : public Ref {
public:
    void update(float dt) { sum += dt; }
    void tick(float dt) { sum += dt; }
    float sum = 0.0f;
};

// arg 0: targets, each with a per-frame update and a timer.
void BM_SchedulerFrame(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    Scheduler scheduler;
    std::vector<std::unique_ptr<Target>> objects;
    for (int i = 0; i < targets; ++i) {
        objects.push_back(std::make_unique<Target>());
        scheduler.scheduleUpdate(objects.back().get(), i % 3 - 1, false);
        scheduler.schedule(schedule_selector(Target::tick), objects.back().get(), 0.0f, false);
    }
    scheduler.update(1.0f / 60);  // arms the timers

    const long before = g_allocations.load();
    for (auto _ : state) {
        scheduler.update(1.0f / 60);
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
    // Time per target (one update and one timer): flat when the frame's walk stays contiguous.
    state.counters["per_target"] = benchmark::Counter(
        targets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    scheduler.unscheduleAll();
}
BENCHMARK(BM_SchedulerFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// The floor for the frame above: the same calls on the same targets from two plain arrays, with
// none of the scheduler's rules (priorities, pausing, removal during the walk, timer clocks).
void BM_SchedulerFrameFloor(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    struct TimerCall {
        Ref* target;
        SEL_SCHEDULE selector;
    };
    std::vector<std::unique_ptr<Target>> objects;
    std::vector<std::function<void(float)>> updates;
    std::vector<TimerCall> timers;
    for (int i = 0; i < targets; ++i) {
        objects.push_back(std::make_unique<Target>());
        Target* target = objects.back().get();
        updates.emplace_back([target](float dt) { target->update(dt); });
        timers.push_back({target, schedule_selector(Target::tick)});
    }
    for (auto _ : state) {
        for (const auto& update : updates) {
            update(1.0f / 60);
        }
        for (const TimerCall& timer : timers) {
            (timer.target->*timer.selector)(1.0f / 60);
        }
        benchmark::ClobberMemory();
    }
    state.counters["per_target"] = benchmark::Counter(
        targets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SchedulerFrameFloor)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// A prebuilt custom event, as the director sends three times a frame, to arg 0 listeners.
void BM_DispatchCustomEvent(benchmark::State& state) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create("director_after_update", [&calls](EventCustom*) { ++calls; }), i + 1);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    EventCustom event("director_after_update");
    dispatcher->dispatchEvent(&event);  // sorts once

    const long before = g_allocations.load();
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    state.counters["allocs/dispatch"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
    dispatcher->release();
    PoolManager::destroyInstance();
}
BENCHMARK(BM_DispatchCustomEvent)->Arg(0)->Arg(10);

// One touch moving under arg 0 one-by-one listeners that all claimed it.
void BM_DispatchTouchMoved(benchmark::State& state) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    for (int i = 0; i < state.range(0); ++i) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](Touch*, Event*) { return true; };
        listener->onTouchMoved = [](Touch*, Event*) {};
        dispatcher->addEventListenerWithFixedPriority(listener, i + 1);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    Touch touch;
    EventTouch event;
    event.setTouches({&touch});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    event.setEventCode(EventTouch::EventCode::MOVED);

    const long before = g_allocations.load();
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    state.counters["allocs/dispatch"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
    dispatcher->release();
    PoolManager::destroyInstance();
}
BENCHMARK(BM_DispatchTouchMoved)->Arg(1)->Arg(10);

}  // namespace
