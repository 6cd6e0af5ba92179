#include "tovik/2d/ActionManager.h"

#include <cstdlib>

#include "tovik/2d/Action.h"
#include "tovik/2d/Node.h"
#include "tovik/base/tkArray.h"

// The table ends the process when it cannot grow: a manager that silently lost a node's
// actions would freeze the game in ways far harder to find.
#define uthash_fatal(msg) std::exit(-1)
#include <uthash.h>

namespace tovik {

namespace {
constexpr ssize_t kInitialActionCapacity = 4;
}

// One target's actions. Zero-filled on allocation.
struct _hashElement {
    _tkArray* actions;
    Node* target;
    // The action being stepped, and its index; removals before it move the index down.
    int actionIndex;
    Action* currentAction;
    // The current action was removed during its own step and is kept alive by an extra
    // reference until the step returns.
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

ActionManager::~ActionManager() {
    // Each call deletes the first entry, so this walks the table in order whatever the
    // releases it triggers do to the rest of it.
    while (_targets != nullptr) {
        removeAllActionsFromTarget(_targets->target);
    }
}

_hashElement* ActionManager::findElement(const Node* target) const {
    _hashElement* element = nullptr;
    if (target != nullptr) {
        HASH_FIND_PTR(_targets, &target, element);
    }
    return element;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        return;
    }
    _hashElement* element = findElement(target);
    if (element == nullptr) {
        element = static_cast<_hashElement*>(std::calloc(1, sizeof(_hashElement)));
        if (element == nullptr) {
            std::exit(-1);
        }
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(_targets, target, element);
    }
    if (element->actions == nullptr) {
        element->actions = tkArrayNew(kInitialActionCapacity);
    } else {
        // Stepping it twice a frame would run it at double speed.
        if (tkArrayContainsObject(element->actions, action)) {
            return;
        }
        if (element->actions->count == element->actions->capacity) {
            tkArrayDoubleCapacity(element->actions);
        }
    }
    tkArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    _hashElement* element = findElement(target);
    if (element == nullptr) {
        return;
    }
    if (element->currentAction != nullptr && !element->currentActionSalvaged &&
        tkArrayContainsObject(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    tkArrayRemoveAllObjects(element->actions);
    if (_currentTarget == element) {
        _currentTargetSalvaged = true;
    } else {
        deleteHashElement(element);
    }
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    _hashElement* element = findElement(action->getOriginalTarget());
    if (element == nullptr) {
        return;
    }
    ssize_t index = tkArrayGetIndexOfObject(element->actions, action);
    if (index != TK_INVALID_INDEX) {
        removeActionAtIndex(index, element);
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    _hashElement* element = findElement(target);
    if (element == nullptr) {
        return;
    }
    for (ssize_t i = 0; i < element->actions->count; ++i) {
        auto* action = static_cast<Action*>(element->actions->objects[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    _hashElement* element = findElement(target);
    if (element == nullptr) {
        return nullptr;
    }
    for (ssize_t i = 0; i < element->actions->count; ++i) {
        auto* action = static_cast<Action*>(element->actions->objects[i]);
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    _hashElement* element = findElement(target);
    return element != nullptr ? element->actions->count : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (_hashElement* element = findElement(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (_hashElement* element = findElement(target)) {
        element->paused = false;
    }
}

void ActionManager::removeActionAtIndex(ssize_t index, _hashElement* element) {
    auto* action = static_cast<Action*>(element->actions->objects[index]);
    if (action == element->currentAction && !element->currentActionSalvaged) {
        action->retain();
        element->currentActionSalvaged = true;
    }
    tkArrayRemoveObjectAtIndex(element->actions, index, true);
    if (element->actionIndex >= index) {
        element->actionIndex--;
    }
    if (element->actions->count == 0) {
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            deleteHashElement(element);
        }
    }
}

void ActionManager::deleteHashElement(_hashElement* element) {
    // Out of the table before anything is released, so that whatever the releases trigger
    // finds no half-deleted entry.
    HASH_DEL(_targets, element);
    _tkArray* actions = element->actions;
    Node* target = element->target;
    std::free(element);
    tkArrayFree(actions);
    target->release();
}

void ActionManager::update(float dt) {
    for (_hashElement* element = _targets; element != nullptr;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The count is read again before every action: steps may add or remove actions.
            for (element->actionIndex = 0; element->actionIndex < element->actions->count; ++element->actionIndex) {
                Action* action = static_cast<Action*>(element->actions->objects[element->actionIndex]);
                element->currentAction = action;
                if (action == nullptr) {
                    continue;
                }
                element->currentActionSalvaged = false;
                action->step(dt);
                if (element->currentActionSalvaged) {
                    // Removed during its step: give back the reference that kept it alive.
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    if (element->currentActionSalvaged) {
                        // Its own stop removed it.
                        action->release();
                    } else {
                        element->currentAction = nullptr;
                        removeAction(action);
                    }
                }
                element->currentAction = nullptr;
            }
        }

        // Only now: the steps may have deleted or added other entries.
        auto* next = static_cast<_hashElement*>(element->hh.next);
        if (_currentTargetSalvaged && element->actions->count == 0) {
            deleteHashElement(element);
        }
        element = next;
    }
    _currentTarget = nullptr;
}

}  // namespace tovik
