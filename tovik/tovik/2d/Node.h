#pragma once
// The 2d module: the scene graph and the kinds of node drawn in it.
//
// `Node` is the base of everything that takes part in a scene: a placement in its parent
// (position, anchor point, content size, scale, rotation, skew, an optional extra matrix), a
// local z order among its siblings and a global z order for the renderer, an ordered list of
// retained children, a tag and a name, a colour and an opacity that can cascade to the
// children, and links to the director's scheduler, action manager and event dispatcher.
//
// Each frame the director visits the running scene. The visit walks the tree in z order
// (children with a negative local z order, then the node itself, then the rest), keeps each
// node's model-view matrix up to date through dirty flags, and lets each node record render
// commands in `draw`. Entering and leaving the running scene travel top-down through
// `onEnter`/`onExit` and their transition variants, which resume or pause the node's timers,
// actions and event listeners.
//
// A `Scene` is the root the director runs (the director holds it); `Layer`s own the input
// listeners of an area of the screen and `LayerColor` fills one with colour; a transition
// (`TransitionScene`) is a scene that draws the outgoing and incoming scenes while it hands over.
//
// Actions (Action.h) animate nodes; the director's ActionManager steps them each frame before
// any other per-frame update, and a node forwards runAction and its kin to it.
//
// A node may carry named components (Component.h), which its container retains and steps with
// the node's update. ProtectedNode adds a second child list for a node's own parts; DrawNode
// draws accumulated polygons, DrawPrimitives immediate shapes from inside a render command.
//
// Ownership: a parent holds one reference to each child; the child's link to its parent is not
// a reference. A node holds one reference to its scheduler, its action manager, its event
// dispatcher, its user object and its shader program state; the action manager in turn holds
// one reference to every node that has actions. Everything here runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "tovik/base/Ref.h"
#include "tovik/base/TimerTargetSelector.h"
#include "tovik/base/Vector.h"
#include "tovik/math/AffineTransform.h"
#include "tovik/math/Color3B.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Rect.h"
#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"
#include "tovik/math/Vec3.h"

namespace tovik {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;

// The bits of the mask that `visit` passes down the tree and to each `draw`. A bit is set when
// the node's own placement or size changed, or an ancestor's did.
enum {
    FLAGS_TRANSFORM_DIRTY = 1 << 0,
    FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
    FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
};

// What a node reports to an installed script engine, numbered from 0 for entering.
enum {
    kNodeOnEnter = 0,
    kNodeOnExit,
    kNodeOnEnterTransitionDidFinish,
    kNodeOnExitTransitionDidStart,
    kNodeOnCleanup,
};

class Node;

// Sibling order: the smaller local z order first; equal ones by order of arrival.
bool nodeComparisonLess(Node* n1, Node* n2);

class Node : public Ref {
public:
    // Handed out, then incremented, each time a child is added or reordered: among siblings of
    // equal local z order, the one that arrived last draws last.
    static int32_t s_globalOrderOfArrival;

    // Takes the director's scheduler, action manager and event dispatcher, retaining each.
    Node();
    ~Node() override;

    virtual bool init();

    // "<Node | Tag = %d" with the tag.
    virtual std::string getDescription() const;

    // ---- Z order ----

    // Moves the node among its siblings (through the parent's reorderChild) and tells the event
    // dispatcher that the drawing order changed.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Only stores the value; for the parent's own bookkeeping.
    virtual void _setLocalZOrder(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // ---- Placement ----

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    // Sets all three factors.
    virtual void setScale(float scale);
    // The X factor.
    virtual float getScale() const { return _scaleX; }
    // Sets X and Y; Z is left alone.
    virtual void setScale(float scaleX, float scaleY);

    // A change within the float epsilon in both coordinates is ignored.
    virtual void setPosition(const Vec2& position);
    // The position as fractions of the parent's content size; the position itself is derived
    // from it at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    // Stores z without marking and without touching the global z order, then sets x and y.
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    // A node's z position is also its global z order.
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // Skew angles in degrees.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    // Normalized: (0, 0) is the bottom-left corner of the content, (1, 1) the top right. The
    // default is the bottom-left corner.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }

    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    // Invisible nodes and their subtrees are not visited.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Degrees, clockwise. Sets both components of the 2D rotation.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    // (rotation about X, rotation about Y, 2D rotation), degrees.
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // When set, the position is that of the content's bottom-left corner at scale 1, whatever
    // the anchor (scenes and layers set it).
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // ---- Children ----

    // A null child, a child that already has a parent, and a child that would close a cycle
    // (this node or one of its ancestors) are refused.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    // Replaces the child's tag and leaves its name.
    virtual void addChild(Node* child, int localZOrder, int tag);
    // Replaces the child's name and leaves its tag.
    virtual void addChild(Node* child, int localZOrder, const std::string& name);

    // The first child in list order with the tag or name; null when none.
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Hands the children whose names match to the callback until it returns true. The name is a
    // regular expression matched against whole names; "a/b" finds the children named b of the
    // children named a, a leading "//" searches at every depth, a trailing "/.." goes up one
    // level. An invalid expression matches nothing.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;

    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ptrdiff_t getChildrenCount() const { return _children.size(); }

    // Only stores the link (not retained) and marks the transform; addChild and removeChild
    // call it.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    // Cleans up by default: the node's timers go with it.
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Nothing happens for a node that is not a child of this one.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // Gives the child a new z order and a fresh order of arrival, so it moves behind its
    // siblings of equal z even when the value is unchanged. A node that is not a child of this
    // one is ignored. The list is sorted at the next visit.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children into drawing order when something changed it; children of equal z and
    // equal order of arrival keep the order they have.
    virtual void sortAllChildren();

    // ---- Identity ----

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    // Not owned.
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    // Retained.
    virtual void setUserObject(Ref* userObject);

    // The shader state the drawing kinds use; retained.
    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // The program of the program state; null without one.
    GLProgram* getGLProgram() const;

    void setOrderOfArrival(int32_t orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int32_t getOrderOfArrival() const { return _orderOfArrival; }

    // ---- Life cycle ----

    // Part of the running scene: between onEnter and onExit.
    virtual bool isRunning() const { return _running; }
    // Callback, children enter (list order), the node's timers and listeners resume, running.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    // The parent is paused and stops running before its children leave.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Removes the node's actions and timers, then its children's. Listeners stay until the node
    // dies.
    virtual void cleanup();

    // Run first by the matching life-cycle call, when set.
    void setOnEnterCallback(const std::function<void()>& callback);
    void setOnExitCallback(const std::function<void()>& callback);
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback);
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback);

    // ---- Drawing ----

    // Records the node's render commands; nothing in the base.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // draw with the director's renderer, the node's model-view matrix and the transform flag.
    virtual void draw();
    // Walks the subtree in drawing order; records render commands only.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // visit with the director's renderer, the top of its model-view stack and the transform flag.
    virtual void visit();

    // The scene the node belongs to; null outside a scene.
    virtual Scene* getScene() const;

    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // The parent's model-view matrix times this node's, as computed at the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // ---- Timers and listeners ----

    // The old dispatcher forgets the node's listeners first.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    // The old scheduler forgets the node's timers first.
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    // Calls `update(float)` every frame, priority 0; paused while the node is not running.
    void scheduleUpdate();
    void unscheduleUpdate();
    // Calls the member function every interval seconds, forever; paused while not running.
    void schedule(SEL_SCHEDULE selector, float interval);
    void unschedule(SEL_SCHEDULE selector);
    // Pauses or resumes the node's timers, actions and event listeners.
    void pause();
    void resume();

    // ---- Actions ----

    // The old manager forgets the node's actions first.
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }

    // Starts the action on this node at once; it is stepped from the next frame, and only
    // while the node is running. Returns the action.
    Action* runAction(Action* action);
    // Removing an action never calls its stop().
    void stopAllActions();
    void stopAction(Action* action);
    // The first action added with the tag.
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // The per-frame update; in the base it steps the node's components, when it has any.
    virtual void update(float delta);
    // Asks every child to update its transform (sprites in a batch use it).
    virtual void updateTransform();

    // ---- Transforms ----

    // This node's space to its parent's, rebuilt only when the placement changed.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Replaces the cached matrix until the placement changes again.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // ---- Components ----

    // Files the component under its name, sets this node as its owner and enters it; false when
    // one of that name is present. The first call makes the node's container. Components are
    // stepped by update(), which the node's owner schedules as usual.
    virtual bool addComponent(Component* component);
    // False when the node has no component of that name.
    virtual bool removeComponent(const std::string& name);
    // Also unschedules the node's per-frame update.
    virtual void removeAllComponents();

    // A matrix multiplied on last; null turns it off.
    void setAdditionalTransform(const Mat4* additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The point taken relative to the anchor point.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // ---- Colour and opacity ----

    // The node's own opacity, before cascading.
    virtual uint8_t getOpacity() const { return _realOpacity; }
    // The opacity drawn: the own opacity times the parent's displayed one over 255 when the
    // parent cascades.
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    // Nothing in the base; drawing kinds premultiply their colour by the opacity.
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB() const { return false; }

protected:
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Drawing kinds rebuild their vertex colours here; nothing in the base.
    virtual void updateColor() {}

    // With no physics body attached these only pass the call on to the children.
    virtual void updatePhysicsBodyPosition(Scene* scene);
    virtual void updatePhysicsBodyRotation(Scene* scene);
    virtual void updatePhysicsBodyScale(Scene* scene);

    // No node here carries a physics body, so the hooks above only hand the call down the tree:
    // the placement setters skip the walk to the scene, and the calls, where no child could take
    // them.
    bool physicsHooksCanReachABody() const { return !_children.empty(); }

    // Which part of the placement a setter changed, for the physics hooks.
    enum class PlacementChange { POSITION, ROTATION, SCALE };
    // Walks to the scene and calls the hooks that follow the change (a new scale changes a
    // body's shape, and its position and angle about the node's anchor). Out of line and cold,
    // so that the setters below keep a frame-free fast path.
    void updatePhysicsBodiesAfter(PlacementChange change);

    // What setPosition(const Vec2&), setRotation and setScale(float) do, in line, so that a
    // kind's override that adds to them (a sprite's, run for every moving sprite each frame)
    // doesn't pay a second call.
    void applyPosition(const Vec2& position) {
        if (_position.equals(position)) {
            return;
        }
        _position = position;
        markTransformDirty();
        _usingNormalizedPosition = false;
        if (physicsHooksCanReachABody()) {
            updatePhysicsBodiesAfter(PlacementChange::POSITION);
        }
    }
    void applyRotation(float rotation) {
        if (_rotationZ_X == rotation) {
            return;
        }
        _rotationZ_X = _rotationZ_Y = rotation;
        markTransformDirty();
        if (physicsHooksCanReachABody()) {
            updatePhysicsBodiesAfter(PlacementChange::ROTATION);
        }
    }
    void applyScale(float scale) {
        if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
            return;
        }
        _scaleX = _scaleY = _scaleZ = scale;
        markTransformDirty();
        updatePhysicsBodyAfterScale();
    }
    void updatePhysicsBodyAfterScale() {
        if (physicsHooksCanReachABody()) {
            updatePhysicsBodiesAfter(PlacementChange::SCALE);
        }
    }

    // The node-to-parent matrix of a placement without skew, 3D rotation, extra matrix or
    // ignored anchor, the common case, into the cache.
    void computePlainNodeToParentTransform() const;
    // The node-to-parent matrix of any placement, into the cache.
    void computeNodeToParentTransform() const;
    // One of the two above, whichever the placement needs.
    void updateNodeToParentTransform() const;
    // Sets _plainPlacement from the fields it sums up; every setter of one of them calls it.
    void updatePlainPlacement();
    // parentTransform times the node-to-parent matrix.
    Mat4 transform(const Mat4& parentTransform);
    // What a matrix is known to be. Planar: it only maps x and y among themselves and moves z by
    // a scale and an offset (what every 2D placement gives), so that a product with it takes the
    // 2D path without testing it again. Whether a planar model-view matrix is the identity is
    // worked out when a child first asks, once per rebuild.
    enum class MatrixShape : uint8_t { GENERAL, PLANAR, PLANAR_NOT_IDENTITY, IDENTITY };
    // The shape of the model-view matrix, telling a planar one apart from the identity.
    MatrixShape modelViewShapeForChildren();
    // The same product into `product` (which may be `parentTransform` itself), told the shape of
    // the parent's matrix; returns the product's (GENERAL or PLANAR).
    MatrixShape multiplyByNodeToParent(const Mat4& parentTransform, MatrixShape parentShape, Mat4* product) const;
    // The node's visit flags: the parent's plus its own changes; rebuilds the model-view
    // matrix when either bit is set.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // What follows a child's joining one of this node's lists: it enters (and, when this node's
    // transition is finished, hears so) when this node is in a running tree, and takes the
    // cascaded colour and opacity.
    void welcomeChild(Node* child) {
        if (inRunningTree()) {
            enterWelcomedChild(child);
            return;
        }
        cascadeToChildren();
    }
    // The same for this node in a running tree: the calls that may run callbacks, out of line.
    void enterWelcomedChild(Node* child);
    // onEnter on a child of this node, which is in a running tree, and then, when this node's
    // transition is finished, onEnterTransitionDidFinish.
    void admit(Node* child);
    // A child its callbacks left stopped in a running tree (an onExit override that moved it there
    // before its own leaving) enters it again at once, as a child added there does.
    static void rejoinRunningParent(Node* child);
    void cascadeToChildren() {
        if (_cascadeColorEnabled) {
            updateCascadeColor();
        }
        if (_cascadeOpacityEnabled) {
            updateCascadeOpacity();
        }
    }
    // Take children out of `list` (the children, or another list of this node's), each out of the
    // list before its exit callbacks run and naming this node as its parent until they are done.
    // So a callback finds the tree as it will be: sorting or emptying the list can't skip a
    // leaving child or take one out twice, a leaving child can't be added anywhere before it has
    // left, and what a callback adds to the list stays. This node and the child live until the
    // removal is done, whoever else lets go of them.
    void detachChild(Vector<Node*>& list, Node* child, ptrdiff_t index, bool cleanup);
    void detachAllChildren(Vector<Node*>& list, bool cleanup);
    // The rest of a removal, once the child is out of the list: its exit calls when it is in a
    // running tree, its cleanup when asked, and no parent.
    void seeOff(Node* child, bool cleanup);

    // Running, or entering a running tree, and not leaving it: what a child of this node is to
    // become once entering or leaving is done.
    bool inRunningTree() const { return _inRunningTree; }
    // onExitTransitionDidStart, then onExit unless a callback of the first took the node out of
    // the running tree already.
    static void stopRunning(Node* node);
    // onEnter on a child, kept alive through it; a child its callbacks leave running outside a
    // running tree (taken out before its own entering began, say) leaves at once, and enters again
    // where its leaving's callbacks put it into a running tree (rejoinRunningParent).
    void enterChild(Node* child);
    // The walks of the life-cycle calls over `list` (the children, or another list of this
    // node's), over a snapshot of it: a node that left the list is skipped, one added meanwhile
    // was entered (or not) by its addition. Entering stops when this node leaves the running tree,
    // leaving when it enters again.
    void enterChildren(const Vector<Node*>& list);
    void exitChildren(const Vector<Node*>& list);
    void callOnChildren(const Vector<Node*>& list, void (Node::*call)());
    // onEnterTransitionDidFinish over `list` as callOnChildren walks it, reaching only the children
    // that haven't heard it since they last entered.
    void finishChildrensTransition(const Vector<Node*>& list);
    bool doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name,
                              const std::function<bool(Node*)>& callback) const;

    // Marks the placement changed: the transform is rebuilt and the subtree's model-view
    // matrices recomputed at the next visit.
    void markTransformDirty() {
        _transformUpdated = true;
        _transformDirty = true;
        _inverseDirty = true;
    }

    // What a visit of an unchanged node reads, first, so that it shares one cache line with the
    // reference count: a frame over a large scene is bound by memory, not arithmetic.
    Vector<Node*> _children;
    int _localZOrder = 0;
    bool _visible = true;
    // The placement changed since the last visit.
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _usingNormalizedPosition = false;
    bool _reorderChildDirty = false;
    // setNormalizedPosition was called since the last visit.
    bool _normalizedPositionDirty = false;
    // The kind's draw reads the director's model-view stack, so even as a leaf the visit puts the
    // node's matrix on top of it. Kinds whose draw uses only its arguments clear it.
    bool _drawReadsMatrixStack = true;
    // _transform only maps x and y among themselves and moves z by a scale and an offset (what
    // every 2D placement gives): a product with it then takes the 2D path without testing the
    // matrix again.
    mutable bool _transformIsPlanar = true;
    MatrixShape _modelViewShape = MatrixShape::PLANAR;
    // No skew, no 3D rotation, no extra matrix and the anchor not ignored: the node-to-parent
    // matrix takes the short path. Kept by the setters of those fields (which are written
    // nowhere else), so that a rebuild tests one flag instead of six fields.
    bool _plainPlacement = true;
    // The cache of the node-to-parent matrix and of its inverse, rebuilt on demand. Beside the
    // placement, so that a setter touches no further cache line.
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;

    float _rotationX = 0;
    float _rotationY = 0;
    // The two components of the 2D rotation; setRotation sets both.
    float _rotationZ_X = 0;
    float _rotationZ_Y = 0;

    float _scaleX = 1;
    float _scaleY = 1;
    float _scaleZ = 1;

    Vec2 _position;
    float _positionZ = 0;
    Vec2 _normalizedPosition;

    float _skewX = 0;
    float _skewY = 0;

    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;

    bool _useAdditionalTransform = false;
    // _anchorPointInPoints is (0, 0) within the float epsilon; kept where it is set.
    bool _anchorInPointsIsOrigin = true;
    float _globalZOrder = 0;
    Node* _parent = nullptr;
    // Read by every draw of the drawing kinds.
    GLProgramState* _glProgramState = nullptr;
    Mat4 _modelViewTransform;
    mutable Mat4 _transform;

    int _tag = -1;
    std::string _name;
    size_t _hashOfName = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;

    int32_t _orderOfArrival = 0;

    // Owned; made by the first addComponent.
    ComponentContainer* _componentContainer = nullptr;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    bool _running = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _isTransitionFinished = false;
    // Set as onEnter starts and cleared as onExit starts: the node is in a running tree, or
    // entering one, and not leaving it. Running is set only once entering is done, but a callback
    // met on the way in already sees a node that has to leave again, and the first thing one met
    // on the way out may do is bring it back.
    bool _inRunningTree = false;

    // 0 unless a script engine is installed when the node is made.
    int _scriptType = 0;
    // A node has no script handlers and no physics body (nor the scale it had when one was
    // attached), and a scene no physics world: nothing here sets a handler, attaches a body or
    // makes a world, so every step that would consult them (update, unscheduleUpdate, detaching
    // a child, destruction, setAnchorPoint) behaves as it does without one.

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    // What few nodes use (the inverse matrix, the extra matrix, the life-cycle callbacks), kept
    // apart so that every node doesn't carry it: owned, made by the first call that needs it.
    struct Extras;
    mutable Extras* _extras = nullptr;
    Extras& extras() const;

    // A colour or opacity channel under its parent's: own times the parent's over 255, truncated.
    static uint8_t cascade(uint8_t own, uint8_t parent);
private:
    // processParentFlags, inlined into the visit.
    uint32_t updateFlagsAndModelView(const Mat4& parentTransform, uint32_t parentFlags);
    // The rest of the visit for a node with children or whose draw reads the director's
    // matrix stack: the node's matrix on the stack, the children and the draw in z order.
    void visitWithMatrixStack(Renderer* renderer, uint32_t flags);
    void reportToScript(int action);
};

}  // namespace tovik
