#include "tovik/base/Scheduler.h"

#include <cstdlib>

#include "tovik/base/tkArray.h"

// The hash tables end the process when they cannot grow: a scheduler that silently loses a
// registration would stop the game in ways far harder to find.
#define uthash_fatal(msg) std::exit(-1)
#include <uthash.h>
#include <utlist.h>

namespace tovik {

// One per-frame update, linked into the list of its priority's sign.
struct _listEntry {
    _listEntry* prev = nullptr;
    _listEntry* next = nullptr;
    tkSchedulerFunc callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

// Finds a target's per-frame entry and the list that holds it.
struct _hashUpdateEntry {
    _listEntry** list = nullptr;
    _listEntry* entry = nullptr;
    void* target = nullptr;
    UT_hash_handle hh;
};

// The timers of one target.
struct _hashSelectorEntry {
    _tkArray* timers = nullptr;
    void* target = nullptr;
    int timerIndex = 0;
    Timer* currentTimer = nullptr;
    bool currentTimerSalvaged = false;
    bool paused = false;
    UT_hash_handle hh;
};

Scheduler::Scheduler() {
    _functionsToPerform.reserve(30);
    _functionsRunning.reserve(30);
}

Scheduler::~Scheduler() { unscheduleAllWithMinPriority(INT_MIN); }

// ---- Per-frame updates ----

void Scheduler::schedulePerFrame(const tkSchedulerFunc& callback, void* target, int priority,
                                 bool paused) {
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashElement);
    if (hashElement != nullptr) {
        // Inside `update` the lists must not change shape, so a new priority is ignored there.
        if (hashElement->entry->priority == priority || _updateHashLocked) {
            hashElement->entry->markedForDeletion = false;
            hashElement->entry->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        appendIn(&_updates0List, callback, target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, callback, target, priority, paused);
    }
}

void Scheduler::priorityIn(_listEntry** list, const tkSchedulerFunc& callback, void* target,
                           int priority, bool paused) {
    _listEntry* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Before the first entry with a strictly greater priority: equal priorities keep the order
    // in which they were registered.
    _listEntry* before = nullptr;
    for (_listEntry* element = *list; element != nullptr; element = element->next) {
        if (priority < element->priority) {
            before = element;
            break;
        }
    }
    if (before == nullptr) {
        DL_APPEND(*list, entry);
    } else {
        DL_PREPEND_ELEM(*list, before, entry);
    }
    addUpdateHashEntry(list, entry);
}

void Scheduler::appendIn(_listEntry** list, const tkSchedulerFunc& callback, void* target, bool paused) {
    _listEntry* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->paused = paused;
    DL_APPEND(*list, entry);
    addUpdateHashEntry(list, entry);
}

void Scheduler::addUpdateHashEntry(_listEntry** list, _listEntry* entry) {
    _hashUpdateEntry* hashElement = new _hashUpdateEntry();
    hashElement->list = list;
    hashElement->entry = entry;
    hashElement->target = entry->target;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::unscheduleUpdate(void* target) {
    if (target == nullptr) {
        return;
    }
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashElement);
    if (hashElement == nullptr) {
        return;
    }
    if (_updateHashLocked) {
        hashElement->entry->markedForDeletion = true;
        _updateEntriesMarked = true;
    } else {
        removeUpdateFromHash(hashElement->entry);
    }
}

void Scheduler::removeUpdateFromHash(_listEntry* entry) {
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &entry->target, hashElement);
    if (hashElement == nullptr) {
        return;
    }
    DL_DELETE(*hashElement->list, hashElement->entry);
    delete hashElement->entry;
    HASH_DEL(_hashForUpdates, hashElement);
    delete hashElement;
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

    void* key = target;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (element == nullptr) {
        element = new _hashSelectorEntry();
        element->target = key;
        element->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, element);
    }
    // A target that already has timers keeps its paused state; `paused` only sets up a new one.

    if (element->timers == nullptr) {
        element->timers = tkArrayNew(10);
    } else {
        for (ssize_t i = 0; i < element->timers->count; ++i) {
            auto* timer = static_cast<TimerTargetSelector*>(element->timers->objects[i]);
            if (timer->getSelector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
        tkArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    tkArrayAppendObject(element->timers, timer);
    timer->release();
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (selector == nullptr || target == nullptr) {
        return;
    }
    void* key = target;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (element == nullptr) {
        return;
    }

    for (ssize_t i = 0; i < element->timers->count; ++i) {
        auto* timer = static_cast<TimerTargetSelector*>(element->timers->objects[i]);
        if (timer->getSelector() != selector) {
            continue;
        }
        // A timer removed from inside its own tick must outlive that tick: `update` releases
        // the extra reference once the timer returns.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            timer->retain();
            element->currentTimerSalvaged = true;
        }
        tkArrayRemoveObjectAtIndex(element->timers, i, true);
        // Keeps the running loop on the timer after the removed one.
        if (element->timerIndex >= i) {
            --element->timerIndex;
        }
        if (element->timers->count == 0) {
            if (_currentTarget == element) {
                _currentTargetSalvaged = true;
            } else {
                removeHashElement(element);
            }
        }
        return;
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (target == nullptr) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        if (element->currentTimer != nullptr && !element->currentTimerSalvaged &&
            tkArrayContainsObject(element->timers, element->currentTimer)) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        tkArrayRemoveAllObjects(element->timers);
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(INT_MIN); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    _hashSelectorEntry* element = nullptr;
    _hashSelectorEntry* nextElement = nullptr;
    HASH_ITER(hh, _hashForTimers, element, nextElement) {
        unscheduleAllForTarget(element->target);
    }

    _listEntry* entry = nullptr;
    _listEntry* nextEntry = nullptr;
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_updatesNegList, entry, nextEntry) {
            if (entry->priority >= minPriority) {
                unscheduleUpdate(entry->target);
            }
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_updates0List, entry, nextEntry) { unscheduleUpdate(entry->target); }
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, nextEntry) {
        if (entry->priority >= minPriority) {
            unscheduleUpdate(entry->target);
        }
    }
}

void Scheduler::removeHashElement(_hashSelectorEntry* element) {
    tkArrayFree(element->timers);
    HASH_DEL(_hashForTimers, element);
    delete element;
}

// ---- Pausing ----

void Scheduler::pauseTarget(void* target) {
    if (target == nullptr) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        element->paused = true;
    }
    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, updateElement);
    if (updateElement != nullptr) {
        updateElement->entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target) {
    if (target == nullptr) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        element->paused = false;
    }
    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, updateElement);
    if (updateElement != nullptr) {
        updateElement->entry->paused = false;
    }
}

// ---- Other threads ----

void Scheduler::performFunctionInTovikThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

// ---- Frame ----

void Scheduler::update(float dt) {
    _updateHashLocked = true;

    // Per-frame updates. Removal during the walk only marks entries, so the saved next entry
    // stays valid; marked entries are skipped and freed after the timers.
    _listEntry* entry = nullptr;
    _listEntry* nextEntry = nullptr;
    DL_FOREACH_SAFE(_updatesNegList, entry, nextEntry) {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
    }
    DL_FOREACH_SAFE(_updates0List, entry, nextEntry) {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, nextEntry) {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
    }

    // Timers, target by target in table order. A callback may remove any entry but the one
    // being processed (that one is only flagged as salvaged), so the next entry is read only
    // after the current one is done.
    for (_hashSelectorEntry* element = _hashForTimers; element != nullptr;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The count is read on every step: timers added during the loop run this frame.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->objects[element->timerIndex]);
                element->currentTimerSalvaged = false;

                element->currentTimer->update(dt);

                if (element->currentTimerSalvaged) {
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
            element->currentTimerSalvaged = false;
        }

        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        if (_currentTargetSalvaged && element->timers->count == 0) {
            removeHashElement(element);
        }
        element = next;
    }

    // Only a frame that marked an entry walks the lists again: a second pass over every entry
    // would cost as much as the updates themselves in a scene of many.
    if (_updateEntriesMarked) {
        _updateEntriesMarked = false;
        DL_FOREACH_SAFE(_updatesNegList, entry, nextEntry) {
            if (entry->markedForDeletion) {
                removeUpdateFromHash(entry);
            }
        }
        DL_FOREACH_SAFE(_updates0List, entry, nextEntry) {
            if (entry->markedForDeletion) {
                removeUpdateFromHash(entry);
            }
        }
        DL_FOREACH_SAFE(_updatesPosList, entry, nextEntry) {
            if (entry->markedForDeletion) {
                removeUpdateFromHash(entry);
            }
        }
    }

    _updateHashLocked = false;
    _currentTarget = nullptr;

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
