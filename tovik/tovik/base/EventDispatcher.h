#pragma once
// Delivers events synchronously, on the caller's thread, to the registered listeners whose
// listener id matches the event.
//
// Each listener id has two lists: scene-graph-priority listeners (fixed priority 0, tied to a
// node and served in the drawing order of their nodes in the director's running scene, the
// node drawn last first) and fixed-priority
// listeners (served by ascending priority: negative ones before the scene-graph list, the rest
// after it). Sorting is lazy: adding, removing or resuming marks an id dirty and the next
// dispatch of that id sorts it.
//
// Re-entrancy: callbacks may add, remove, pause or resume listeners and dispatch further
// events. While a dispatch runs, additions wait in a queue and removals only unregister the
// listener (it is skipped); the outermost dispatch purges the removed listeners of its event's
// ids and then adds the queued ones, so that changes take effect from the next dispatch.
//
// Ownership: the dispatcher holds one reference to every registered listener until it is
// purged. Nodes are never retained; a node removes its listeners before it dies.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovik/base/EventListener.h"
#include "tovik/base/Ref.h"

namespace tovik {

class Event;
class EventTouch;
class Node;
class Touch;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Registers a listener served in the drawing order of its node. Nothing happens when the
    // listener lacks the callbacks it needs, is already registered, or either pointer is null.
    // The listener stays paused until its node's listeners are resumed.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Registers a listener with no node, served by ascending priority, equal priorities in
    // order of registration. Priority 0 is reserved for scene-graph listeners and is refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);

    // A listener removed during a dispatch is skipped from then on and purged when that
    // dispatch (or the next dispatch of its id) ends. Null or unknown listeners are ignored.
    void removeEventListener(EventListener* listener);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    // Every listener except those of the internal custom ids.
    void removeAllEventListeners();

    // The listeners registered for a node, including those still queued for registration;
    // recursive also treats the node's descendants.
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    // Resuming also re-sorts the node's ids: the node may have moved while paused.
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // The drawing order of the node or of one of its descendants changed: the ids of their
    // listeners are re-sorted at the next dispatch.
    void setDirtyForNode(Node* node);

    // Delivers the event; dropped while the dispatcher is disabled.
    void dispatchEvent(Event* event);
    // Builds a custom event with the name and user data and dispatches it.
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Starts disabled; the director enables it once it has a GL view.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    // How the dispatcher sees the scene graph. The module that owns the nodes installs one, so
    // that listeners are ordered by drawing order here without this module knowing what a node
    // is. Without one, scene-graph listeners keep their order of registration.
    class SceneGraph {
    public:
        // The root the drawing order is taken from (the running scene), or null.
        virtual Node* getRoot() const = 0;
        // Sorts the node's children as the next visit would.
        virtual void sortChildren(Node* node) const = 0;
        virtual std::ptrdiff_t getChildrenCount(const Node* node) const = 0;
        virtual Node* getChildAt(const Node* node, std::ptrdiff_t index) const = 0;
        virtual int getLocalZOrder(const Node* node) const = 0;
        virtual float getGlobalZOrder(const Node* node) const = 0;
        virtual bool isRunning(const Node* node) const = 0;

    protected:
        ~SceneGraph() = default;
    };
    static void setSceneGraph(const SceneGraph* sceneGraph) { s_sceneGraph = sceneGraph; }

    // The listeners of one id.
    class EventListenerVector {
    public:
        EventListenerVector() = default;
        ~EventListenerVector();
        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        size_t size() const;
        bool empty() const;
        // Into the scene-graph list for fixed priority 0, the fixed-priority list otherwise.
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        // The index of the first fixed-priority listener with priority 0 or more.
        ssize_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(ssize_t index) { _gt0Index = index; }

    private:
        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        ssize_t _gt0Index = 0;
    };

    enum class DirtyFlag : uint32_t {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

private:
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;

    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);

    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    // Numbers the nodes with listeners in the subtree by drawing order (see _nodePriorityMap).
    void visitTarget(Node* node, bool isRoot);

    template <typename OnEvent>
    void dispatchEventToListeners(EventListenerVector* listeners, OnEvent& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    void updateListeners(Event* event);
    void purgeUnregisteredListeners(const EventListener::ListenerID& listenerID);

    std::unordered_map<EventListener::ListenerID, EventListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    // Filled by the scene traversal: 1 for the node drawn first, growing with drawing order
    // (global z order first, then the order of the visit). Nodes not reached count as 0.
    std::unordered_map<Node*, int> _nodePriorityMap;
    // The nodes with listeners met by one traversal, with their global z order and the order
    // in which they were met; empty between traversals, its capacity kept.
    struct GlobalZOrderEntry {
        float globalZOrder;
        int visitOrder;
        Node* node;
    };
    std::vector<GlobalZOrderEntry> _globalZOrderNodes;
    int _nodePriorityIndex = 0;
    std::vector<EventListener*> _toAddedListeners;
    // The touches left for all-at-once listeners, one set per nested touch dispatch.
    std::deque<std::vector<Touch*>> _touchWorkingSets;
    std::set<Node*> _dirtyNodes;
    static const SceneGraph* s_sceneGraph;
    int _inDispatch = 0;
    bool _isEnabled = false;
    // Ids whose listeners survive `removeAllEventListeners`.
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace tovik
