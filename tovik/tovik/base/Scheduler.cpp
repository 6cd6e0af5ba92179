#include "tovik/base/Scheduler.h"

#include <cmath>
#include <utility>

#include "tovik/base/Log.h"

namespace tovik {

Scheduler::Scheduler() {
    _functionsToPerform.reserve(30);
    _functionsRunning.reserve(30);
}

Scheduler::~Scheduler() { unscheduleAllWithMinPriority(INT_MIN); }

// ---- Index ----

void Scheduler::forgetUpdate(void* target) {
    auto found = _index.find(target);
    if (found == _index.end()) {
        return;
    }
    found->second.update = nullptr;
    if (found->second.timers == kNone) {
        _index.erase(found);
    }
}

void Scheduler::forgetTimers(void* target) {
    auto found = _index.find(target);
    if (found == _index.end()) {
        return;
    }
    found->second.timers = kNone;
    if (found->second.update == nullptr) {
        _index.erase(found);
    }
}

// ---- Timer entries ----

void _hashSelectorEntry::append(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    _timerRecord& timer = count == 0 ? first : more.emplace_back();
    timer.selector = selector;
    timer.clock.setup(interval, repeat, delay);
    ++count;
}

void _hashSelectorEntry::eraseAt(int index) {
    if (index > 0) {
        more.erase(more.begin() + (index - 1));
    } else if (!more.empty()) {
        first = more.front();
        more.erase(more.begin());
    }
    --count;
}

void _hashSelectorEntry::eraseAll() {
    std::vector<_timerRecord>().swap(more);
    count = 0;
}

// ---- Per-frame updates ----

Scheduler::UpdateList& Scheduler::listFor(int priority) {
    if (priority < 0) {
        return _updatesNegList;
    }
    return priority == 0 ? _updates0List : _updatesPosList;
}

void Scheduler::schedulePerFrame(const tkSchedulerFunc& callback, void* target, int priority,
                                 bool paused) {
    // A null target could never be unscheduled again.
    if (target == nullptr) {
        return;
    }
    auto found = _index.find(target);
    if (found != _index.end() && found->second.update != nullptr) {
        _listEntry* entry = found->second.update;
        // Inside `update` the lists must not change shape, so a new priority is ignored there.
        if (entry->priority == priority || _updateHashLocked) {
            entry->markedForDeletion = false;
            entry->paused = paused;
            return;
        }
        unscheduleUpdateKeepingHoles(target);
    }

    _listEntry* entry = newUpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->markedForDeletion = false;

    // Before the first entry with a strictly greater priority: equal priorities keep the order
    // in which they were registered. Priority 0 is always appended.
    UpdateList& list = listFor(priority);
    size_t position = list.size();
    if (priority != 0) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (priority < list[i]->priority) {
                position = i;
                break;
            }
        }
    }
    insertUpdate(list, position, entry);
    _index[target].update = entry;
}

_listEntry* Scheduler::newUpdateEntry() {
    if (!_freeUpdateEntries.empty()) {
        _listEntry* entry = _freeUpdateEntries.back();
        _freeUpdateEntries.pop_back();
        return entry;
    }
    if (_updateEntryBlockUsed == _updateEntryBlockSize) {
        _updateEntryBlockSize = _updateEntryBlockSize == 0 ? 16 : _updateEntryBlockSize * 2;
        _updateEntryBlocks.push_back(std::make_unique<_listEntry[]>(_updateEntryBlockSize));
        _updateEntryBlockUsed = 0;
        // Room for every entry to come back, so that a frame removing entries never allocates.
        _freeUpdateEntries.reserve(_updateEntryBlockSize * 2);
    }
    return &_updateEntryBlocks.back()[_updateEntryBlockUsed++];
}

void Scheduler::insertUpdate(UpdateList& list, size_t position, _listEntry* entry) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), entry);
    // The walk goes on with the entry that followed the one being called when its call began:
    // an entry added up to that point is not called in this frame, one added after it is.
    if (&list == _walkedList && _walkNext != kNone && position <= _walkNext) {
        ++_walkNext;
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    unscheduleUpdateKeepingHoles(target);
    sweepIfSparse();
}

void Scheduler::unscheduleUpdateKeepingHoles(void* target) {
    if (target == nullptr) {
        return;
    }
    auto found = _index.find(target);
    if (found == _index.end() || found->second.update == nullptr) {
        return;
    }
    _listEntry* entry = found->second.update;
    if (_updateHashLocked) {
        entry->markedForDeletion = true;
        _updateEntriesMarked = true;
        return;
    }
    // Out of the index at once; the entry stays in its list as a hole until the next sweep.
    forgetUpdate(target);
    entry->target = nullptr;
    entry->markedForDeletion = true;
    ++_updateHoles;
    tkSchedulerFunc callback;
    callback.swap(entry->callback);  // destroyed last, once the scheduler is consistent
}

void Scheduler::sweepUpdates() {
    for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        size_t kept = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            _listEntry* entry = (*list)[i];
            if (!entry->markedForDeletion) {
                (*list)[kept++] = entry;
                continue;
            }
            if (entry->target != nullptr) {
                forgetUpdate(entry->target);
                entry->target = nullptr;
                entry->callback = nullptr;
            }
            _freeUpdateEntries.push_back(entry);
        }
        list->resize(kept);
    }
    _updateHoles = 0;
    _updateEntriesMarked = false;
}

// ---- Timers ----

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, TK_REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                         float delay, bool paused) {
    if (selector == nullptr || target == nullptr) {
        return;
    }

    // A target that already has timers keeps its paused state; `paused` only sets up a new one.
    _targetSlots& slots = _index[static_cast<void*>(target)];
    if (slots.timers == kNone) {
        slots.timers = _timerEntries.size();
        _hashSelectorEntry& element = _timerEntries.emplace_back();
        element.target = target;
        element.paused = paused;
    }
    _hashSelectorEntry& element = _timerEntries[slots.timers];
    for (int i = 0; i < element.count; ++i) {
        _timerRecord& timer = element.timerAt(i);
        if (timer.selector == selector) {
            timer.clock.setInterval(interval);
            return;
        }
    }
    element.append(selector, interval, repeat, delay);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (selector == nullptr || target == nullptr) {
        return;
    }
    auto found = _index.find(static_cast<void*>(target));
    if (found == _index.end() || found->second.timers == kNone) {
        return;
    }
    const size_t position = found->second.timers;
    _hashSelectorEntry& element = _timerEntries[position];
    for (int i = 0; i < element.count; ++i) {
        if (element.timerAt(i).selector != selector) {
            continue;
        }
        // A timer removed from inside its own call is safe to erase: `update` keeps nothing of
        // it across the call.
        element.eraseAt(i);
        // Keeps the running loop on the timer after the removed one.
        if (element.timerIndex >= i) {
            --element.timerIndex;
        }
        if (element.count == 0) {
            if (_currentTarget == position) {
                _currentTargetSalvaged = true;
            } else {
                removeTimerEntry(position);
                sweepIfSparse();
            }
        }
        return;
    }
}

void Scheduler::removeTimerEntry(size_t position) {
    _hashSelectorEntry& element = _timerEntries[position];
    element.eraseAll();
    forgetTimers(element.target);
    element.target = nullptr;
    ++_timerEntryHoles;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    unscheduleAllForTargetKeepingHoles(target);
    sweepIfSparse();
}

void Scheduler::unscheduleAllForTargetKeepingHoles(void* target) {
    if (target == nullptr) {
        return;
    }
    auto found = _index.find(target);
    if (found != _index.end() && found->second.timers != kNone) {
        const size_t position = found->second.timers;
        // The running loop of the current target reads the count on every step, so it ends.
        _timerEntries[position].eraseAll();
        if (_currentTarget == position) {
            _currentTargetSalvaged = true;
        } else {
            removeTimerEntry(position);
        }
    }
    unscheduleUpdateKeepingHoles(target);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(INT_MIN); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Holes are swept only at the end, so that positions hold while the arrays are walked.
    for (size_t position = 0; position < _timerEntries.size(); ++position) {
        if (_timerEntries[position].target != nullptr) {
            unscheduleAllForTargetKeepingHoles(_timerEntries[position].target);
        }
    }

    const auto unscheduleFrom = [this](const UpdateList& list, int fromPriority) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->target != nullptr && list[i]->priority >= fromPriority) {
                unscheduleUpdateKeepingHoles(list[i]->target);
            }
        }
    };
    if (minPriority < 0) {
        unscheduleFrom(_updatesNegList, minPriority);
    }
    if (minPriority <= 0) {
        unscheduleFrom(_updates0List, 0);
    }
    unscheduleFrom(_updatesPosList, minPriority);
    sweepIfSparse();
}

void Scheduler::sweepTimerEntries() {
    size_t kept = 0;
    for (size_t i = 0; i < _timerEntries.size(); ++i) {
        if (_timerEntries[i].target == nullptr) {
            continue;
        }
        if (kept != i) {
            _timerEntries[kept] = std::move(_timerEntries[i]);
            _index.find(static_cast<void*>(_timerEntries[kept].target))->second.timers = kept;
        }
        ++kept;
    }
    _timerEntries.resize(kept);
    _timerEntryHoles = 0;
}

// Never inside `update`, whose walks go by position.
void Scheduler::sweepIfSparse() {
    if (_updateHashLocked) {
        return;
    }
    const size_t updates = _updatesNegList.size() + _updates0List.size() + _updatesPosList.size();
    if (_updateHoles * 2 > updates) {
        sweepUpdates();
    }
    if (_timerEntryHoles * 2 > _timerEntries.size()) {
        sweepTimerEntries();
    }
}

// ---- Pausing ----

void Scheduler::pauseTarget(void* target) { setTargetPaused(target, true); }

void Scheduler::resumeTarget(void* target) { setTargetPaused(target, false); }

void Scheduler::setTargetPaused(void* target, bool paused) {
    if (target == nullptr) {
        return;
    }
    auto found = _index.find(target);
    if (found == _index.end()) {
        return;
    }
    if (found->second.timers != kNone) {
        _timerEntries[found->second.timers].paused = paused;
    }
    if (found->second.update != nullptr) {
        found->second.update->paused = paused;
    }
}

// ---- Other threads ----

void Scheduler::performFunctionInTovikThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

// ---- Frame ----

// Removal during the walk only marks entries; an entry added during the walk is called in this
// frame only when it lands after the entry the walk goes on with (see insertUpdate).
void Scheduler::callUpdates(UpdateList& list, float dt) {
    if (list.empty()) {
        return;
    }
    _walkedList = &list;
    size_t position = 0;
    for (;;) {
        _walkNext = position + 1 < list.size() ? position + 1 : kNone;
        _listEntry* entry = list[position];
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
        if (_walkNext == kNone) {
            break;
        }
        position = _walkNext;
    }
    _walkedList = nullptr;
    _walkNext = kNone;
}

void Scheduler::update(float dt) {
    // A NaN or infinite frame time is no duration. Added to a timer's elapsed time it would stay
    // there (a NaN or minus infinity never reaches the interval again, so the timer never fires
    // again), and passed to the per-frame updates it would reach every action's state.
    if (!std::isfinite(dt)) {
        log("Scheduler: the frame time %g is no duration: this frame counts as no time", static_cast<double>(dt));
        dt = 0.0f;
    }
    // Holes left since the last frame go first, so that each list is walked as it stands.
    if (_updateHoles > 0) {
        sweepUpdates();
    }
    _updateHashLocked = true;

    callUpdates(_updatesNegList, dt);
    callUpdates(_updates0List, dt);
    callUpdates(_updatesPosList, dt);

    // Timers, target by target in the order targets first got one. A call may add or remove
    // timers and targets, and the arrays may move: positions are re-read after every call and
    // nothing else is held across one. The count is read on every step, so timers added to the
    // target being processed run in this frame, as do targets added at the end. A target whose
    // timers all went during its own processing keeps its place until its loop is done.
    for (size_t position = 0; _timerEntries.begin() + static_cast<std::ptrdiff_t>(position) < _timerEntries.end();
         ++position) {
        _hashSelectorEntry* element = &_timerEntries[position];
        if (element->target == nullptr) {
            continue;
        }
        _currentTarget = position;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The index lives in a local between calls; the entry holds it during a call, where
            // removals adjust it.
            for (int index = 0; index < element->count; ++index) {
                _timerRecord& timer = element->timerAt(index);
                if (!timer.clock.tick(dt)) {
                    continue;
                }
                const float elapsed = timer.clock.getElapsed();
                const SEL_SCHEDULE selector = timer.selector;
                Ref* const target = element->target;
                timer.clock.fired();
                const bool exhausted = timer.clock.isExhausted();
                element->timerIndex = index;
                (target->*selector)(elapsed);
                if (exhausted) {
                    unschedule(selector, target);
                }
                element = &_timerEntries[position];
                index = element->timerIndex;
            }
        }

        if (_currentTargetSalvaged && element->count == 0) {
            removeTimerEntry(position);
        }
    }

    if (_updateEntriesMarked) {
        sweepUpdates();
    }
    _updateHashLocked = false;
    _currentTarget = kNone;
    // Timer entries that went leave holes until they are half of the array: a sweep moves the
    // entries behind a hole, and a timer that runs out in a frame should not cost that.
    if (_timerEntryHoles > 0) {
        sweepIfSparse();
    }

    // Posted functions: taken under the lock, run without it, so that a function may post again
    // (it then waits for the next frame) without deadlock.
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (_functionsToPerform.empty()) {
            return;
        }
        _functionsRunning.swap(_functionsToPerform);
    }
    for (const auto& function : _functionsRunning) {
        function();
    }
    _functionsRunning.clear();
}

}  // namespace tovik
