/*
 * Routes events to registered listeners grouped by listener id, each group split into scene-graph
 * listeners (fixed priority 0, ordered by node drawing order) and fixed-priority listeners (sorted
 * ascending). Registering retains a listener and marks its id dirty, and dispatchEvent sorts only
 * the dirty id it is about to serve, then serves negative fixed priorities, the scene-graph list
 * and the remaining fixed priorities until a callback stops the event. While _inDispatch is
 * nonzero the lists keep their shape: additions wait in _toAddedListeners and removals only clear
 * _isRegistered. updateListeners, at the outermost depth only, purges the unregistered, drops
 * empty groups and adds what was queued.
 */
#include "tovik/base/EventDispatcher.h"

#include <algorithm>

#include "tovik/base/Event.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventListenerAcceleration.h"
#include "tovik/base/EventListenerKeyboard.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"

namespace tovik {

// Stays null until the level that owns the scene installs it; while null, nothing recurses into
// children, sorts by scene or resumes a listener when it is added.
const EventDispatcher::SceneGraph* EventDispatcher::s_sceneGraph = nullptr;

namespace {

// Keeps the in-dispatch depth right whichever way a dispatch returns.
class DispatchGuard {
public:
    explicit DispatchGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchGuard() { --_depth; }

private:
    int& _depth;
};

// Returns a reference: the function-local empty string serves types without a single id, so the
// result never dangles. For a custom event it refers to the event's own name and is valid only
// while the event lives.
const std::string& listenerIdForEvent(Event* event) {
    static const std::string none;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            // Touch events are routed to both touch ids by the touch dispatch.
            return none;
        case Event::Type::KEYBOARD:
            return EventListenerKeyboard::LISTENER_ID;
        case Event::Type::ACCELERATION:
            return EventListenerAcceleration::LISTENER_ID;
        case Event::Type::MOUSE:
            return EventListenerMouse::LISTENER_ID;
        case Event::Type::FOCUS:
            return EventListenerFocus::LISTENER_ID;
        case Event::Type::GAME_CONTROLLER:
            return EventListenerController::LISTENER_ID;
        case Event::Type::CUSTOM:
            return static_cast<EventCustom*>(event)->getEventName();
    }
    // Reached only for a value outside the enumeration.
    return none;
}

// Combines flags bitwise, so a list marked FIXED_PRIORITY and then SCENE_GRAPH_PRIORITY keeps both
// bits until one sort pass handles both.
inline EventDispatcher::DirtyFlag operator|(EventDispatcher::DirtyFlag a, EventDispatcher::DirtyFlag b) {
    return static_cast<EventDispatcher::DirtyFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

inline bool hasFlag(EventDispatcher::DirtyFlag flags, EventDispatcher::DirtyFlag flag) {
    return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}

// Reservation sizes only; the vectors grow past them when needed.
constexpr size_t kListenerListCapacity = 100;
constexpr size_t kToAddCapacity = 50;

}  // namespace

// ---- EventListenerVector ----

EventDispatcher::EventListenerVector::~EventListenerVector() {
    // Both lists are created lazily on their first listener, so either may be null here.
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

// An absent list counts as zero listeners.
size_t EventDispatcher::EventListenerVector::size() const {
    size_t count = 0;
    if (_sceneGraphListeners != nullptr) {
        count += _sceneGraphListeners->size();
    }
    if (_fixedListeners != nullptr) {
        count += _fixedListeners->size();
    }
    return count;
}

bool EventDispatcher::EventListenerVector::empty() const {
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty()) &&
           (_fixedListeners == nullptr || _fixedListeners->empty());
}

void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    // Priority 0 means scene-graph priority; addEventListenerWithFixedPriority rejects 0, so the
    // two lists never mix.
    std::vector<EventListener*>*& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (list == nullptr) {
        list = new std::vector<EventListener*>();
        list->reserve(kListenerListCapacity);
    }
    list->push_back(listener);
}

void EventDispatcher::EventListenerVector::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
    // _gt0Index counts the negative entries of the fixed list, so it is reset together with the
    // list it indexes.
    _gt0Index = 0;
}

void EventDispatcher::EventListenerVector::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---- Construction ----

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(kToAddCapacity);
    // Listeners under these ids survive removeAllEventListeners, which skips them.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Emptied first so that removeAllEventListeners skips no id and removes the internal ones as
    // well.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Nothing should be left; these only guard against leaking what a misuse left behind.
    for (EventListener* listener : _toAddedListeners) {
        listener->release();
    }
    for (auto& entry : _nodeListenersMap) {
        delete entry.second;
    }
}

// ---- Adding ----

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A listener that is already registered is ignored, which keeps each listener in at most one
    // list at a time.
    if (listener == nullptr || node == nullptr || listener->_isRegistered || !listener->checkAvailable()) {
        return;
    }
    listener->_node = node;
    // Priority 0 is what puts it in the scene-graph list and ties its paused state to its node.
    listener->_fixedPriority = 0;
    listener->_isRegistered = true;
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    // 0 is reserved for scene-graph listeners, so it is rejected here.
    if (listener == nullptr || fixedPriority == 0 || listener->_isRegistered || !listener->checkAvailable()) {
        return;
    }
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_isRegistered = true;
    // No node will ever resume it, so it is served from its registration on.
    listener->_paused = false;
    addEventListener(listener);
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // During a dispatch the lists must keep their shape, so the listener waits in the queue until
    // the outermost updateListeners adds it.
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
    // One retain per registration, queued or not, balanced by the release on removal or purge.
    listener->retain();
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    // A group is created with the first listener of its id and deleted once it holds none.
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr) {
        listeners = new EventListenerVector();
        _listenerMap.emplace(listenerID, listeners);
    }
    listeners->push_back(listener);

    // A new scene-graph listener changes the node order of its list, and the node mapping is what
    // lets pausing, resuming and removal by node find it.
    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        associateNodeAndEventListener(node, listener);
        // A node already in the running scene will not enter again to resume it.
        if (s_sceneGraph != nullptr && s_sceneGraph->isRunning(node)) {
            resumeEventListenersForTarget(node);
        }
    } else {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(
    const EventListener::ListenerID& listenerID) const {
    auto it = _listenerMap.find(listenerID);
    return it == _listenerMap.end() ? nullptr : it->second;
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    // operator[] inserts a null entry for a new node, which is filled just below.
    std::vector<EventListener*>*& nodeListeners = _nodeListenersMap[node];
    if (nodeListeners == nullptr) {
        nodeListeners = new std::vector<EventListener*>();
    }
    nodeListeners->push_back(listener);
}

// A node's entry is deleted with its last listener, so every entry holds at least one; other
// methods read a nonzero count() as "this node has listeners".
void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto it = _nodeListenersMap.find(node);
    if (it == _nodeListenersMap.end()) {
        return;
    }
    std::vector<EventListener*>* nodeListeners = it->second;
    auto found = std::find(nodeListeners->begin(), nodeListeners->end(), listener);
    if (found != nodeListeners->end()) {
        nodeListeners->erase(found);
    }
    if (nodeListeners->empty()) {
        delete nodeListeners;
        _nodeListenersMap.erase(it);
    }
}

// ---- Removing ----

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr) {
        return;
    }

    bool isFound = false;
    // Detaches the listener from its node in every case, but erases it from the list only outside
    // a dispatch.
    auto removeListenerInVector = [&](std::vector<EventListener*>* listeners) {
        if (listeners == nullptr) {
            return;
        }
        auto it = std::find(listeners->begin(), listeners->end(), listener);
        if (it == listeners->end()) {
            return;
        }
        // Kept alive until the end of this function whatever the lists do with it.
        listener->retain();
        listener->_isRegistered = false;
        if (listener->_node != nullptr) {
            dissociateNodeAndEventListener(listener->_node, listener);
            listener->_node = nullptr;
        }
        // Inside a dispatch it stays in the list unregistered: dispatch skips it and the outermost
        // updateListeners erases and releases it.
        if (_inDispatch == 0) {
            listeners->erase(it);
            listener->release();
        }
        isFound = true;
    };

    // A listener lives under a single id, so the walk stops at the first hit; the fixed list is
    // searched only when the scene-graph list did not have it.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        EventListenerVector* listeners = it->second;
        removeListenerInVector(listeners->getSceneGraphPriorityListeners());
        if (isFound) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else {
            removeListenerInVector(listeners->getFixedPriorityListeners());
            if (isFound) {
                setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
            }
        }

        // A group left empty loses its entry and dirty flag; erase returns the next iterator so
        // the walk stays valid.
        if (listeners->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            delete listeners;
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
        if (isFound) {
            break;
        }
    }

    // Drops the keep-alive retain taken in the lambda; outside a dispatch the registration
    // reference is already gone, so this release may destroy the listener.
    if (isFound) {
        listener->release();
        return;
    }

    // Not found in any list: a listener queued during a dispatch is taken out of the queue and its
    // registration reference released.
    auto queued = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (queued != _toAddedListeners.end()) {
        listener->_isRegistered = false;
        _toAddedListeners.erase(queued);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    auto it = _listenerMap.find(listenerID);
    if (it != _listenerMap.end()) {
        EventListenerVector* listeners = it->second;
        auto removeAllListenersInVector = [this](std::vector<EventListener*>* list) {
            if (list == nullptr) {
                return;
            }
            for (auto entry = list->begin(); entry != list->end();) {
                EventListener* listener = *entry;
                listener->_isRegistered = false;
                if (listener->_node != nullptr) {
                    dissociateNodeAndEventListener(listener->_node, listener);
                    listener->_node = nullptr;
                }
                // As in removeEventListener, inside a dispatch the entry stays unregistered until
                // a purge erases it.
                if (_inDispatch == 0) {
                    entry = list->erase(entry);
                    listener->release();
                } else {
                    ++entry;
                }
            }
        };
        removeAllListenersInVector(listeners->getSceneGraphPriorityListeners());
        removeAllListenersInVector(listeners->getFixedPriorityListeners());

        // The dirty flag goes even during a dispatch; the group then lingers until updateListeners
        // finds it empty and deletes it.
        _priorityDirtyFlagMap.erase(listenerID);
        if (_inDispatch == 0) {
            delete listeners;
            _listenerMap.erase(it);
        }
    }

    // Queued listeners with this id are dropped too, so they are not added once the dispatch ends.
    for (auto entry = _toAddedListeners.begin(); entry != _toAddedListeners.end();) {
        EventListener* listener = *entry;
        if (listener->getListenerID() == listenerID) {
            listener->_isRegistered = false;
            entry = _toAddedListeners.erase(entry);
            listener->release();
        } else {
            ++entry;
        }
    }
}

void EventDispatcher::removeAllEventListeners() {
    bool cleanMap = true;
    // Ids are gathered first because each removal can erase entries of the map being walked.
    std::vector<EventListener::ListenerID> listenerIDs;
    listenerIDs.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        // An internal id keeps its listeners, and with it the map must not be cleared wholesale.
        if (_internalCustomListenerIDs.count(entry.first) != 0) {
            cleanMap = false;
        } else {
            listenerIDs.push_back(entry.first);
        }
    }
    for (const auto& listenerID : listenerIDs) {
        removeEventListenersForListenerID(listenerID);
    }
    // Skipped while internal ids remain, since clearing would drop their groups without releasing
    // their listeners.
    if (_inDispatch == 0 && cleanMap) {
        _listenerMap.clear();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    // Forgets the node's sort position and pending dirtiness; both are rebuilt from the scene on
    // the next sort.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        // A copy: each removal edits the node's own sequence.
        std::vector<EventListener*> listenersCopy = *it->second;
        for (EventListener* listener : listenersCopy) {
            // Goes through removeEventListener, so each listener follows the same in-dispatch
            // rules as a single removal.
            removeEventListener(listener);
        }
    }

    // A listener queued for this node during a dispatch is dropped before it is ever added.
    for (auto entry = _toAddedListeners.begin(); entry != _toAddedListeners.end();) {
        EventListener* listener = *entry;
        if (listener->_node == target) {
            listener->_node = nullptr;
            listener->_isRegistered = false;
            entry = _toAddedListeners.erase(entry);
            listener->release();
        } else {
            ++entry;
        }
    }

    // Children are reached only through the installed scene graph, each handled as a target of its
    // own.
    if (recursive && s_sceneGraph != nullptr) {
        for (std::ptrdiff_t i = 0; i < s_sceneGraph->getChildrenCount(target); ++i) {
            removeEventListenersForTarget(s_sceneGraph->getChildAt(target, i), true);
        }
    }
}

// ---- Pausing ----

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    // Pauses both registered and queued listeners of the node; fixed-priority listeners have no
    // node, so pausing by node never reaches them.
    if (target == nullptr) {
        return;
    }
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        for (EventListener* listener : *it->second) {
            listener->_paused = true;
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node == target) {
            listener->_paused = true;
        }
    }
    if (recursive && s_sceneGraph != nullptr) {
        for (std::ptrdiff_t i = 0; i < s_sceneGraph->getChildrenCount(target); ++i) {
            pauseEventListenersForTarget(s_sceneGraph->getChildAt(target, i), true);
        }
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        for (EventListener* listener : *it->second) {
            listener->_paused = false;
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node == target) {
            listener->_paused = false;
        }
    }
    // The node may have moved in the scene while paused.
    if (it != _nodeListenersMap.end()) {
        // Only nodes with listeners go into _dirtyNodes, as in setDirtyForNode.
        _dirtyNodes.insert(target);
    }
    if (recursive && s_sceneGraph != nullptr) {
        for (std::ptrdiff_t i = 0; i < s_sceneGraph->getChildrenCount(target); ++i) {
            resumeEventListenersForTarget(s_sceneGraph->getChildAt(target, i), true);
        }
    }
}

// Moves are recorded per node and turned into per-id flags when the next dispatch begins, so many
// moves in one frame cost a single pass.
void EventDispatcher::setDirtyForNode(Node* node) {
    if (node == nullptr) {
        return;
    }
    if (_nodeListenersMap.count(node) != 0) {
        _dirtyNodes.insert(node);
    }
    // A node's move changes the drawing order of its whole subtree.
    if (s_sceneGraph != nullptr) {
        for (std::ptrdiff_t i = 0; i < s_sceneGraph->getChildrenCount(node); ++i) {
            setDirtyForNode(s_sceneGraph->getChildAt(node, i));
        }
    }
}

// ---- Sorting ----

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag) {
    // Flags accumulate: a FIXED_PRIORITY followed by a SCENE_GRAPH_PRIORITY leaves both set until
    // the sort clears them.
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        it->second = it->second | flag;
    }
}

// Called at the start of each dispatch: each id that has a listener on a moved node gets
// SCENE_GRAPH_PRIORITY.
void EventDispatcher::updateDirtyFlagForSceneGraph() {
    if (_dirtyNodes.empty()) {
        return;
    }
    for (Node* node : _dirtyNodes) {
        auto it = _nodeListenersMap.find(node);
        if (it == _nodeListenersMap.end()) {
            continue;
        }
        for (EventListener* listener : *it->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

// Sorts only the id being dispatched and only when it is flagged, so other ids keep their order
// until their own dispatch.
void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end() || it->second == DirtyFlag::NONE) {
        return;
    }
    const DirtyFlag flag = it->second;
    // Cleared before sorting; the scene-graph branch sets its bit back when there is no root to
    // order by.
    it->second = DirtyFlag::NONE;

    if (hasFlag(flag, DirtyFlag::FIXED_PRIORITY)) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (hasFlag(flag, DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        // With no scene running there is nothing to order by: the list keeps the order of
        // registration and stays dirty until a scene runs.
        Node* rootNode = s_sceneGraph != nullptr ? s_sceneGraph->getRoot() : nullptr;
        if (rootNode != nullptr) {
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        } else {
            it->second = DirtyFlag::SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr) {
        return;
    }
    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    if (sceneGraphListeners == nullptr) {
        return;
    }

    // The node priorities are rebuilt from scratch each time, counting from 1, so a listener whose
    // node the visit did not reach gets 0 and is served last.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // The node drawn last is served first.
    auto priorityOf = [this](const EventListener* listener) {
        auto found = _nodePriorityMap.find(listener->getAssociatedNode());
        return found == _nodePriorityMap.end() ? 0 : found->second;
    };
    std::sort(sceneGraphListeners->begin(), sceneGraphListeners->end(),
              [&priorityOf](const EventListener* a, const EventListener* b) { return priorityOf(a) > priorityOf(b); });
}

void EventDispatcher::visitTarget(Node* node, bool isRoot) {
    // Sorted first, as the next visit would: children reordered since the last frame must
    // count in their new order, or listeners would keep the stale order until another change.
    const SceneGraph& graph = *s_sceneGraph;
    graph.sortChildren(node);

    // Only nodes with listeners are recorded; visitOrder is the position at which the visit met
    // them and breaks ties later.
    auto appendIfListening = [this, &graph](Node* candidate) {
        if (_nodeListenersMap.count(candidate) != 0) {
            _globalZOrderNodes.push_back(GlobalZOrderEntry{graph.getGlobalZOrder(candidate),
                                                           static_cast<int>(_globalZOrderNodes.size()), candidate});
        }
    };

    const std::ptrdiff_t childrenCount = graph.getChildrenCount(node);
    if (childrenCount > 0) {
        // The drawing order of a visit: children with a negative local z, the node, the rest.
        std::ptrdiff_t i = 0;
        // Takes the leading children whose local z is negative and stops at the first that is null
        // or not negative; the second loop goes on from that same index.
        for (; i < childrenCount; ++i) {
            Node* child = graph.getChildAt(node, i);
            if (child == nullptr || graph.getLocalZOrder(child) >= 0) {
                break;
            }
            visitTarget(child, false);
        }
        appendIfListening(node);
        for (; i < childrenCount; ++i) {
            if (Node* child = graph.getChildAt(node, i)) {
                visitTarget(child, false);
            }
        }
    } else {
        appendIfListening(node);
    }

    if (isRoot) {
        // Ascending global z order; within one value, the order in which the visit met them.
        std::sort(_globalZOrderNodes.begin(), _globalZOrderNodes.end(),
                  [](const GlobalZOrderEntry& a, const GlobalZOrderEntry& b) {
                      return a.globalZOrder < b.globalZOrder ||
                             (a.globalZOrder == b.globalZOrder && a.visitOrder < b.visitOrder);
                  });
        for (const GlobalZOrderEntry& entry : _globalZOrderNodes) {
            // Priorities count up from 1: entries of global z -1, 0 and 0 met at visit positions
            // 2, 0 and 1 give the z -1 node 1 and the two z 0 nodes 2 and 3 in visit order.
            _nodePriorityMap[entry.node] = ++_nodePriorityIndex;
        }
        // Cleared for the next sort; the vector belongs to the dispatcher, so its storage is
        // reused.
        _globalZOrderNodes.clear();
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr) {
        return;
    }
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    if (fixedListeners == nullptr) {
        return;
    }
    // Stable: equal priorities are served in the order they were registered.
    std::stable_sort(fixedListeners->begin(), fixedListeners->end(),
                     [](const EventListener* a, const EventListener* b) {
                         return a->getFixedPriority() < b->getFixedPriority();
                     });

    // _gt0Index is the count of negative priorities: priorities -5, -1, 2 and 7 give 2, so
    // dispatch serves -5 and -1 before the scene-graph listeners and 2 and 7 after them.
    ssize_t index = 0;
    for (const EventListener* listener : *fixedListeners) {
        if (listener->getFixedPriority() >= 0) {
            break;
        }
        ++index;
    }
    listeners->setGt0Index(index);
}

// ---- Dispatching ----

template <typename OnEvent>
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, OnEvent& onEvent) {
    // Lists keep their shape during a dispatch (additions are queued, removals only unregister,
    // nested dispatches purge nothing), so walking them by index is safe.
    auto isServed = [](const EventListener* listener) {
        // A listener removed or paused mid-dispatch stays in its list but is skipped here.
        return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
    };
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();

    // index carries over from the negative part of the fixed list to its non-negative part.
    size_t index = 0;
    if (fixedListeners != nullptr) {
        const size_t negativeCount = static_cast<size_t>(listeners->getGt0Index());
        for (; index < negativeCount && index < fixedListeners->size(); ++index) {
            EventListener* listener = (*fixedListeners)[index];
            // onEvent returning true ends the whole dispatch, including the lists not reached yet.
            if (isServed(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    if (sceneGraphListeners != nullptr) {
        for (size_t i = 0; i < sceneGraphListeners->size(); ++i) {
            EventListener* listener = (*sceneGraphListeners)[i];
            if (isServed(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    if (fixedListeners != nullptr) {
        for (; index < fixedListeners->size(); ++index) {
            EventListener* listener = (*fixedListeners)[index];
            if (isServed(listener) && onEvent(listener)) {
                return;
            }
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || event == nullptr) {
        return;
    }

    // Node moves since the last dispatch become id flags before the sort below reads them.
    updateDirtyFlagForSceneGraph();
    // Counts this dispatch; a callback that dispatches again runs at depth 2 or more and leaves
    // list maintenance to this outer call.
    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    // For a custom event this refers to the event's own name, which outlives the call.
    const EventListener::ListenerID& listenerID = listenerIdForEvent(event);
    sortEventListeners(listenerID);
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners != nullptr) {
        // Sets the target before each callback, and the event's stop flag is what ends the
        // dispatch.
        auto onEvent = [event](EventListener* listener) -> bool {
            event->setCurrentTarget(listener->getAssociatedNode());
            if (listener->_onEvent) {
                listener->_onEvent(event);
            }
            return event->isStopped();
        };
        dispatchEventToListeners(listeners, onEvent);
    }
    // Purges this id's unregistered listeners and adds queued ones, but only at the outermost
    // depth.
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives on the stack for this call only; the user data pointer is handed over as it
    // is.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    // Both touch ids are sorted, since one touch event serves both kinds of listener.
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr) {
        return;
    }

    // Touches swallowed by one-by-one listeners leave the working copy, which is what the
    // all-at-once listeners then receive.
    const bool needsMutableSet = oneByOneListeners != nullptr && allAtOnceListeners != nullptr;
    const std::vector<Touch*>& originalTouches = event->getTouches();
    // One working set per dispatch depth, kept between dispatches so that a touch allocates
    // nothing; a deque keeps the outer sets in place when a nested dispatch adds one.
    while (_touchWorkingSets.size() < static_cast<size_t>(_inDispatch)) {
        _touchWorkingSets.emplace_back();
    }
    // With the guard in dispatchEvent alive, _inDispatch is at least 1, so the outermost dispatch
    // uses set 0 and a nested one set 1.
    std::vector<Touch*>& mutableTouches = _touchWorkingSets[static_cast<size_t>(_inDispatch) - 1];
    mutableTouches.assign(originalTouches.begin(), originalTouches.end());

    if (oneByOneListeners != nullptr) {
        // cursor is the current touch's position in the working set: it advances past kept touches
        // and stays put when one is erased, so for touches A, B and C with B swallowed, A is at 0,
        // B is erased at 1 and C is then at 1.
        size_t cursor = 0;
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* baseListener) -> bool {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(baseListener);
                if (!listener->_isRegistered) {
                    return false;
                }
                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                const EventTouch::EventCode eventCode = event->getEventCode();
                if (eventCode == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // A claim is kept only if the listener is still registered after its own
                        // began callback.
                        if (isClaimed && listener->_isRegistered) {
                            listener->_claimedTouches.push_back(touch);
                        }
                    }
                } else {
                    // Later phases reach only a listener that claimed this touch at BEGAN.
                    auto& claimed = listener->_claimedTouches;
                    auto claimedIt = std::find(claimed.begin(), claimed.end(), touch);
                    if (claimedIt != claimed.end()) {
                        isClaimed = true;
                        switch (eventCode) {
                            case EventTouch::EventCode::MOVED:
                                if (listener->onTouchMoved) {
                                    listener->onTouchMoved(touch, event);
                                }
                                break;
                            case EventTouch::EventCode::ENDED:
                            case EventTouch::EventCode::CANCELLED: {
                                const bool ended = eventCode == EventTouch::EventCode::ENDED;
                                auto& callback = ended ? listener->onTouchEnded : listener->onTouchCancelled;
                                if (callback) {
                                    callback(touch, event);
                                }
                                if (listener->_isRegistered) {
                                    // Searched again: the callback may have changed the list.
                                    auto again = std::find(claimed.begin(), claimed.end(), touch);
                                    if (again != claimed.end()) {
                                        claimed.erase(again);
                                    }
                                }
                                break;
                            }
                            case EventTouch::EventCode::BEGAN:
                                break;
                        }
                    }
                }

                // Calls updateListeners here because the caller then returns early and skips the
                // call at the end of this function.
                if (event->isStopped()) {
                    updateListeners(event);
                    return true;
                }
                // Swallowing ends this touch's dispatch at this listener whether or not the
                // working set is edited.
                if (isClaimed && listener->_isRegistered && listener->_needSwallow) {
                    // Without all-at-once listeners nothing reads the working set, so it is left
                    // whole.
                    if (needsMutableSet && cursor < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<ssize_t>(cursor));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };

            dispatchEventToListeners(oneByOneListeners, onTouchEvent);
            // A stop ends the dispatch for every remaining touch and for the all-at-once
            // listeners.
            if (event->isStopped()) {
                return;
            }
            if (!isSwallowed) {
                ++cursor;
            }
        }
    }

    // All-at-once listeners are skipped once every touch has been swallowed.
    if (allAtOnceListeners != nullptr && !mutableTouches.empty()) {
        auto onTouchesEvent = [&](EventListener* baseListener) -> bool {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(baseListener);
            if (!listener->_isRegistered) {
                return false;
            }
            event->setCurrentTarget(listener->getAssociatedNode());
            switch (event->getEventCode()) {
                case EventTouch::EventCode::BEGAN:
                    if (listener->onTouchesBegan) {
                        listener->onTouchesBegan(mutableTouches, event);
                    }
                    break;
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchesMoved) {
                        listener->onTouchesMoved(mutableTouches, event);
                    }
                    break;
                case EventTouch::EventCode::ENDED:
                    if (listener->onTouchesEnded) {
                        listener->onTouchesEnded(mutableTouches, event);
                    }
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (listener->onTouchesCancelled) {
                        listener->onTouchesCancelled(mutableTouches, event);
                    }
                    break;
            }
            // As for one-by-one listeners, the purge runs here because the caller returns early.
            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            return false;
        };
        dispatchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) {
            return;
        }
    }

    // Reached when nothing stopped the event: one purge and add covering both touch ids.
    updateListeners(event);
}

void EventDispatcher::purgeUnregisteredListeners(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr) {
        return;
    }
    auto purge = [](std::vector<EventListener*>* list) {
        if (list == nullptr) {
            return;
        }
        for (auto entry = list->begin(); entry != list->end();) {
            EventListener* listener = *entry;
            if (!listener->_isRegistered) {
                entry = list->erase(entry);
                // Releases the registration reference that was kept while the listener sat
                // unregistered during the dispatch.
                listener->release();
            } else {
                ++entry;
            }
        }
    };
    purge(listeners->getSceneGraphPriorityListeners());
    purge(listeners->getFixedPriorityListeners());

    // Empty lists are deleted, which also resets _gt0Index for the fixed list; the group itself
    // goes in updateListeners once both are gone.
    if (listeners->getSceneGraphPriorityListeners() != nullptr &&
        listeners->getSceneGraphPriorityListeners()->empty()) {
        listeners->clearSceneGraphListeners();
    }
    if (listeners->getFixedPriorityListeners() != nullptr && listeners->getFixedPriorityListeners()->empty()) {
        listeners->clearFixedListeners();
    }
}

void EventDispatcher::updateListeners(Event* event) {
    // A nested dispatch leaves the lists alone: an outer dispatch may be walking them.
    if (_inDispatch > 1) {
        return;
    }

    if (event->getType() == Event::Type::TOUCH) {
        purgeUnregisteredListeners(EventListenerTouchOneByOne::LISTENER_ID);
        purgeUnregisteredListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        purgeUnregisteredListeners(listenerIdForEvent(event));
    }

    // Drops every group left empty under any id, together with its dirty flag.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            delete it->second;
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }

    // Queued listeners are added last, once the purge is done, so each gets its sort flag and node
    // association while no dispatch is walking the lists.
    if (!_toAddedListeners.empty()) {
        for (EventListener* listener : _toAddedListeners) {
            forceAddEventListener(listener);
        }
        _toAddedListeners.clear();
    }
}

}  // namespace tovik
