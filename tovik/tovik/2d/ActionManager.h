#pragma once
// Holds the running actions of every node and steps them once per frame.
//
// The director owns the one manager and registers it on the scheduler with the system
// priority, so that actions step before any other per-frame update. Every node retains it and
// forwards runAction, stopAction, stopAllActions, pause, resume and cleanup to it.
//
// Per target there is one entry in a hash table keyed by the node's address; iterating the
// table visits the entries in the order they were added, which is the order the targets are
// stepped in. An entry retains its node and holds the node's actions in the order they were
// added, each retained. It exists while the node has an action, or while it is being stepped.
//
// Actions may be added and removed at any moment, from inside an action's own step included:
// the entry and the action being stepped are kept alive ("salvaged") until the step returns,
// the loop re-reads the action count, and an entry emptied during its own loop is deleted
// after it. Removal never calls an action's stop(); only finishing does.

#include <sys/types.h>

#include "tovik/base/Ref.h"

namespace tovik {

class Action;
class Node;
struct _hashElement;

class ActionManager : public Ref {
public:
    ActionManager() = default;
    // Removes the actions of every target, in table order.
    ~ActionManager() override;

    // Appends the action to the target's list and starts it at once. A new target gets an
    // entry with the given paused flag; an existing entry keeps its own. Null arguments and an
    // action already running on the target are ignored.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActionsFromTarget(Node* target);
    // Finds the action through the node it was started on.
    void removeAction(Action* action);
    // The first action in the target's list with the tag and started on the target.
    void removeActionByTag(int tag, Node* target);

    // The first action in the target's list with the tag; null when none.
    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // A paused target's actions keep their state and are not stepped.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Steps every action of every target that is not paused.
    void update(float dt);

private:
    void removeActionAtIndex(ssize_t index, _hashElement* element);
    void deleteHashElement(_hashElement* element);
    _hashElement* findElement(const Node* target) const;

    _hashElement* _targets = nullptr;
    _hashElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

}  // namespace tovik
