#pragma once
// Calls code at the right moments of each frame.
//
// Two kinds of registration, both keyed by a target pointer:
// - per-frame updates: a callback with a priority, called once every frame with the frame's
//   delta time, smaller priorities first, equal priorities in order of registration;
// - timers: a member function of a `Ref` target, called every interval, repeat + 1 times,
//   optionally after a first delay. Timers fire target by target, in the order in which the
//   targets first got a timer.
// The scheduler also runs, at the end of each update, the functions other threads posted
// through `performFunctionInTovikThread`; that queue is the only part used off the main thread.
//
// Targets are never retained; a target unschedules itself before it dies. Timers are owned by
// the scheduler's per-target timer arrays.

#include <climits>
#include <functional>
#include <mutex>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/base/Timer.h"
#include "tovik/base/TimerTargetSelector.h"

namespace tovik {

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

using tkSchedulerFunc = std::function<void(float)>;

class Scheduler : public Ref {
public:
    // The priority the director gives the action manager so that actions step before any other
    // per-frame update.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    // Runs one frame: per-frame updates by priority, then timers, then posted functions.
    void update(float dt);

    // Per-frame updates. `scheduleUpdate` calls the target's own `update(float)`.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // Registers (or re-registers) the target's per-frame callback. Inside `update` an existing
    // entry keeps its priority and callback; only its paused and removal marks change.
    void schedulePerFrame(const tkSchedulerFunc& callback, void* target, int priority, bool paused);
    // Inside `update` the entry is only marked (it is no longer called) and removed at the end.
    void unscheduleUpdate(void* target);

    // Timers. Scheduling a selector the target already has only changes its interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    // Every timer of the target, then its per-frame update.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Every timer, and the per-frame updates with a priority of at least `minPriority`.
    void unscheduleAllWithMinPriority(int minPriority);

    // Pauses or resumes both the target's timers and its per-frame update.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Queues a function to run on the main thread at the end of the next `update`.
    // Callable from any thread.
    void performFunctionInTovikThread(const std::function<void()>& function);

private:
    void removeHashElement(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, const tkSchedulerFunc& callback, void* target, int priority,
                    bool paused);
    void appendIn(_listEntry** list, const tkSchedulerFunc& callback, void* target, bool paused);
    void addUpdateHashEntry(_listEntry** list, _listEntry* entry);

    _listEntry* _updatesNegList = nullptr;
    _listEntry* _updates0List = nullptr;
    _listEntry* _updatesPosList = nullptr;
    _hashUpdateEntry* _hashForUpdates = nullptr;
    _hashSelectorEntry* _hashForTimers = nullptr;
    _hashSelectorEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;
    // An update entry was marked for removal during the current `update`.
    bool _updateEntriesMarked = false;

    // Posted by any thread, guarded by the mutex. `update` swaps it with the running buffer so
    // that the functions run unlocked (they may post again) and neither buffer reallocates
    // in a steady frame.
    std::vector<std::function<void()>> _functionsToPerform;
    std::vector<std::function<void()>> _functionsRunning;
    std::mutex _performMutex;
};

}  // namespace tovik
