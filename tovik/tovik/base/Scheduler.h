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
// Targets are never retained; a target unschedules itself before it dies.
//
// What a frame touches is kept contiguous, because a frame walks every registration and the
// cost of a scattered walk grows with the number of targets as it falls out of the caches:
// - per-frame entries sit in a few large blocks (stable addresses: an entry's callback may be
//   running while other entries are added), walked through three arrays of pointers, one per
//   priority sign, in call order;
// - timers are records held by value, a target's first one in the target's entry and the rest
//   in an array of the entry, and the targets with timers are held by value in one array, in
//   the order in which they first got a timer;
// - a hash index from target to its entries serves the lookups by target; a frame never uses it.
// A removed entry leaves a hole that the walks skip (a per-frame entry removed during a frame is
// only marked, and removed at the frame's end). Holes among the per-frame entries are swept out
// before the next frame's walk, so that an entry added during a walk meets the lists as they
// stand; holes among the timer entries once they make up half of the array, so that a timer
// running out costs no sweep of the entries behind it.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/base/Timer.h"
#include "tovik/base/TimerClock.h"
#include "tovik/base/TimerTargetSelector.h"

namespace tovik {

using tkSchedulerFunc = std::function<void(float)>;

// One per-frame update.
struct _listEntry {
    tkSchedulerFunc callback;
    void* target = nullptr;  // null once the entry has left the index (a hole)
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;  // not called any more; removed after the frame
};

// What the index holds for a target: its per-frame entry and where its timers are.
struct _targetSlots {
    _listEntry* update = nullptr;
    size_t timers = SIZE_MAX;  // position in the array of timer entries, or SIZE_MAX
};

// One timer: its clock and the member function it calls on its target.
struct _timerRecord {
    TimerClock clock;
    SEL_SCHEDULE selector = nullptr;
};

// The timers of one target, in the order they were scheduled. The first is held in the entry
// itself: most targets have one, and a frame then reads the entry alone.
struct _hashSelectorEntry {
    _timerRecord first;
    std::vector<_timerRecord> more;  // the timers after the first
    Ref* target = nullptr;           // null once removed (a hole)
    int count = 0;
    int timerIndex = 0;  // the timer being processed by update()
    bool paused = false;

    _timerRecord& timerAt(int index) { return index == 0 ? first : more[static_cast<size_t>(index - 1)]; }
    void append(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    // Later timers move down one.
    void eraseAt(int index);
    void eraseAll();
};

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
    static constexpr size_t kNone = SIZE_MAX;

    using UpdateList = std::vector<_listEntry*>;

    UpdateList& listFor(int priority);
    _listEntry* newUpdateEntry();
    void insertUpdate(UpdateList& list, size_t position, _listEntry* entry);
    void callUpdates(UpdateList& list, float dt);
    // The removals without the sweep that may follow them, for callers that walk the arrays.
    void unscheduleUpdateKeepingHoles(void* target);
    void unscheduleAllForTargetKeepingHoles(void* target);
    void removeTimerEntry(size_t position);
    // Clear one half of a target's index record, dropping the record once both are gone.
    void forgetUpdate(void* target);
    void forgetTimers(void* target);
    void sweepUpdates();
    void sweepTimerEntries();
    void sweepIfSparse();
    // Pauses or resumes both the target's per-frame entry and its timers.
    void setTargetPaused(void* target, bool paused);

    // Per-frame entries by the sign of their priority: negative, zero, positive.
    UpdateList _updatesNegList;
    UpdateList _updates0List;
    UpdateList _updatesPosList;
    // Entries come from blocks that never move, each twice the size of the one before, so that
    // entries registered together sit together; removed entries are reused.
    std::vector<std::unique_ptr<_listEntry[]>> _updateEntryBlocks;
    size_t _updateEntryBlockSize = 0;  // entries in the last block
    size_t _updateEntryBlockUsed = 0;  // entries handed out of the last block
    std::vector<_listEntry*> _freeUpdateEntries;
    size_t _updateHoles = 0;

    std::vector<_hashSelectorEntry> _timerEntries;
    size_t _timerEntryHoles = 0;

    std::unordered_map<void*, _targetSlots> _index;

    size_t _currentTarget = kNone;  // position of the timer entry being processed
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;
    // An update entry was marked for removal during the current `update`.
    bool _updateEntriesMarked = false;
    // The list of per-frame entries being walked, and the position the walk goes on with (the
    // entry that followed the one being called when its call began), or kNone at the list's end.
    UpdateList* _walkedList = nullptr;
    size_t _walkNext = kNone;

    // Posted by any thread, guarded by the mutex. `update` swaps it with the running buffer so
    // that the functions run unlocked (they may post again) and neither buffer reallocates
    // in a steady frame.
    std::vector<std::function<void()>> _functionsToPerform;
    std::vector<std::function<void()>> _functionsRunning;
    std::mutex _performMutex;
};

}  // namespace tovik
