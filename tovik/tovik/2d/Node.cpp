#include "tovik/2d/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovik/2d/ActionManager.h"
#include "tovik/2d/ComponentContainer.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/RetainGuard.h"
#include "tovik/base/Scheduler.h"
#include "tovik/base/ScriptEngineManager.h"
#include "tovik/renderer/GLProgramState.h"

namespace tovik {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr ptrdiff_t kInitialChildrenCapacity = 4;

// The nodes of a child list as they were when a walk began, each kept alive until the walk ends:
// the calls made on the way may change the list and let go of any node in it. Up to 16 nodes are
// held on the stack, so that walking a small list allocates nothing.
class ChildrenSnapshot {
public:
    explicit ChildrenSnapshot(const Vector<Node*>& list) {
        const auto count = static_cast<size_t>(list.size());
        if (count > kOnStack) {
            _heap.reserve(count);
        }
        for (Node* node : list) {
            node->retain();
            if (count > kOnStack) {
                _heap.push_back(node);
            } else {
                _onStack[_count] = node;
            }
            ++_count;
        }
    }
    ~ChildrenSnapshot() {
        for (Node* node : *this) {
            node->release();
        }
    }
    ChildrenSnapshot(const ChildrenSnapshot&) = delete;
    ChildrenSnapshot& operator=(const ChildrenSnapshot&) = delete;

    Node* const* begin() const { return _heap.empty() ? _onStack : _heap.data(); }
    Node* const* end() const { return begin() + _count; }

private:
    static constexpr size_t kOnStack = 16;
    Node* _onStack[kOnStack];
    std::vector<Node*> _heap;
    size_t _count = 0;
};

inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// `a != 0 || b != 0` read from the bits (NaN counts as non-zero, -0 as zero): the placement is
// tested this way on every rebuild, and two float comparisons cost several branches each.
inline bool eitherNonZero(float a, float b) { return ((bitsOf(a) | bitsOf(b)) & 0x7fffffffu) != 0; }

// A matrix that only maps x and y among themselves and moves z by a scale and an offset: what
// every 2D placement gives.
inline bool isPlanar(const Mat4& matrix) {
    const float* m = matrix.m;
    const uint32_t zeros = bitsOf(m[2]) | bitsOf(m[3]) | bitsOf(m[6]) | bitsOf(m[7]) | bitsOf(m[8]) |
                           bitsOf(m[9]) | bitsOf(m[11]);
    return (zeros & 0x7fffffffu) == 0 && bitsOf(m[15]) == bitsOf(1.0f);
}

// The cosine and negated sine of one angle in degrees. Out of line: where rotationTerms is taken
// in line, a second call site of the maths library in it would keep registers busy for both.
__attribute__((noinline)) void angleTerms(float degrees, float* cosine, float* negatedSine) {
    const float radians = degrees * kDegreesToRadians;
    *cosine = std::cos(radians);
    *negatedSine = -std::sin(radians);
}

// The cosines and negated sines of the two rotation components (a positive angle turns
// clockwise). A plain rotation has both components equal: one sine and one cosine serve both.
inline void rotationTerms(float degreesX, float degreesY, float* cx, float* sx, float* cy, float* sy) {
    *cx = 1;
    *sx = 0;
    *cy = 1;
    *sy = 0;
    if (!eitherNonZero(degreesX, degreesY)) return;
    const float radiansX = degreesX * kDegreesToRadians;
    *cx = std::cos(radiansX);
    *sx = -std::sin(radiansX);
    if (degreesY == degreesX) {
        *cy = *cx;
        *sy = *sx;
    } else {
        angleTerms(degreesY, cy, sy);
    }
}

// Moves the translation (x, y) so that the anchor point, scaled and turned by the rotation
// terms, lands on the position.
inline __attribute__((always_inline)) void foldAnchorIntoTranslation(float cx, float sx, float cy, float sy,
                                                                      const Vec2& scaledAnchor, float* x, float* y) {
    *x += -cy * scaledAnchor.x + sx * scaledAnchor.y;
    *y += -sy * scaledAnchor.x - cx * scaledAnchor.y;
}

// The translation to the anchor point and back, through the linear part (a b c d): it cancels
// but for its rounding, which is kept so that the matrix stays the same to the bit. The way back,
// a (-x) + c (-y) + 0, is the way there negated but for the sign of a zero, which subtracting
// the way there instead leaves the result the same for (NaN and infinities included), so it is
// not worked out again.
inline void roundTripThroughAnchor(float a, float b, float c, float d, const Vec2& scaledAnchor, float* x, float* y) {
    const float toAnchorX = a * scaledAnchor.x + c * scaledAnchor.y + 0.0f;
    const float toAnchorY = b * scaledAnchor.x + d * scaledAnchor.y + 0.0f;
    *x = (*x + toAnchorX) - toAnchorX;
    *y = (*y + toAnchorY) - toAnchorY;
}

// Writes a planar matrix: x' = a x + c y + tx, y' = b x + d y + ty, z' = scaleZ z + tz.
inline void writePlanar(float* m, float a, float b, float c, float d, float scaleZ, float tx, float ty, float tz) {
    m[0] = a;
    m[1] = b;
    m[2] = 0;
    m[3] = 0;
    m[4] = c;
    m[5] = d;
    m[6] = 0;
    m[7] = 0;
    m[8] = 0;
    m[9] = 0;
    m[10] = scaleZ;
    m[11] = 0;
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
    m[15] = 1;
}

// The product p n of two planar matrices into `out` (which may be `p`): the full product with
// the zero terms left out, the terms kept summed in the full product's order, so every element
// comes out the same. Everything is read before the first write.
inline void multiplyPlanar(const float* p, const float* n, float* out) {
    const float m10 = p[10] * n[10];
    const float m14 = p[10] * n[14] + p[14];
#if defined(__SSE2__)
    // Lanes (m0, m1, m4, m5) = (p0 p1 p0 p1)(n0 n0 n4 n4) + (p4 p5 p4 p5)(n1 n1 n5 n5) + 0 and
    // (m12, m13) = (p0 p1)(n12 n12) + (p4 p5)(n13 n13) + (p12 p13): each lane the scalar
    // operations in the scalar order.
    const __m128 parentX = _mm_loadu_ps(p);
    const __m128 parentY = _mm_loadu_ps(p + 4);
    const __m128 parentOffset = _mm_loadu_ps(p + 12);
    const __m128 nodeX = _mm_loadu_ps(n);
    const __m128 nodeY = _mm_loadu_ps(n + 4);
    const __m128 nodeOffset = _mm_loadu_ps(n + 12);
    const __m128 columnX = _mm_movelh_ps(parentX, parentX);
    const __m128 columnY = _mm_movelh_ps(parentY, parentY);
    const __m128 xs = _mm_shuffle_ps(nodeX, nodeY, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 ys = _mm_shuffle_ps(nodeX, nodeY, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 linear = _mm_add_ps(_mm_add_ps(_mm_mul_ps(columnX, xs), _mm_mul_ps(columnY, ys)), _mm_setzero_ps());
    const __m128 offsetX = _mm_shuffle_ps(nodeOffset, nodeOffset, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 offsetY = _mm_shuffle_ps(nodeOffset, nodeOffset, _MM_SHUFFLE(1, 1, 1, 1));
    // Only the two low lanes are kept.
    const __m128 offset = _mm_add_ps(_mm_add_ps(_mm_mul_ps(columnX, offsetX), _mm_mul_ps(columnY, offsetY)), parentOffset);
    const __m128 zero = _mm_setzero_ps();
    _mm_storeu_ps(out, _mm_movelh_ps(linear, zero));
    _mm_storeu_ps(out + 4, _mm_movehl_ps(zero, linear));
    _mm_storeu_ps(out + 8, _mm_setr_ps(0, 0, m10, 0));
    _mm_storeu_ps(out + 12, _mm_movelh_ps(offset, _mm_setr_ps(m14, 1, 0, 0)));
#else
    const float m0 = p[0] * n[0] + p[4] * n[1] + 0.0f;
    const float m1 = p[1] * n[0] + p[5] * n[1] + 0.0f;
    const float m4 = p[0] * n[4] + p[4] * n[5] + 0.0f;
    const float m5 = p[1] * n[4] + p[5] * n[5] + 0.0f;
    const float m12 = p[0] * n[12] + p[4] * n[13] + p[12];
    const float m13 = p[1] * n[12] + p[5] * n[13] + p[13];
    writePlanar(out, m0, m1, m4, m5, m10, m12, m13, m14);
#endif
}

// The planar product of the identity and n into `out`. Each term the full product keeps is
// 1 n + 0 n' (+ 0), which is n + 0 (a -0 comes out +0) as long as the terms multiplied by zero
// are finite, and the zero entries come out +0 as the full product gives them. Returns false,
// writing nothing, when one of those terms is infinite or NaN: the full product has a NaN to give
// there.
inline bool multiplyPlanarByIdentity(const float* n, float* out) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 nodeX = _mm_loadu_ps(n);
    const __m128 nodeY = _mm_loadu_ps(n + 4);
    const __m128 nodeZ = _mm_loadu_ps(n + 8);
    const __m128 nodeOffset = _mm_loadu_ps(n + 12);
    const __m128 linear = _mm_movelh_ps(nodeX, nodeY);               // n0 n1 n4 n5
    const __m128 offset = _mm_movelh_ps(nodeOffset, nodeOffset);     // n12 n13 n12 n13
    // x - x is 0 for a finite x and NaN otherwise.
    if (_mm_movemask_ps(_mm_cmpord_ps(_mm_sub_ps(linear, linear), _mm_sub_ps(offset, offset))) != 0xF) {
        return false;
    }
    const __m128 linearTerms = _mm_add_ps(linear, zero);
    // (0, 0, n10, 0), 1 n10 being n10, and (n12 + 0, n13 + 0, n14 + 0, n15 + 0), n15 being 1.
    const __m128 onlyLaneTwo = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
    const __m128 depth = _mm_and_ps(nodeZ, onlyLaneTwo);
    _mm_storeu_ps(out, _mm_movelh_ps(linearTerms, zero));
    _mm_storeu_ps(out + 4, _mm_movehl_ps(zero, linearTerms));
    _mm_storeu_ps(out + 8, depth);
    _mm_storeu_ps(out + 12, _mm_add_ps(nodeOffset, zero));
    return true;
#else
    (void)n;
    (void)out;
    return false;
#endif
}

}  // namespace

int32_t Node::s_globalOrderOfArrival = 1;

struct Node::Extras {
    // The inverse of the node-to-parent matrix, rebuilt on demand.
    Mat4 inverse;
    // The extra matrix multiplied on last.
    Mat4 additionalTransform;
    std::function<void()> onEnterCallback;
    std::function<void()> onExitCallback;
    std::function<void()> onEnterTransitionDidFinishCallback;
    std::function<void()> onExitTransitionDidStartCallback;
};

Node::Extras& Node::extras() const {
    if (_extras == nullptr) {
        _extras = new Extras();
    }
    return *_extras;
}

bool nodeComparisonLess(Node* n1, Node* n2) {
    return n1->getLocalZOrder() < n2->getLocalZOrder() ||
           (n1->getLocalZOrder() == n2->getLocalZOrder() && n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

// ---- Construction ----

Node::Node() {
    SceneContext* context = SceneContext::get();
    if (context != nullptr) {
        _scheduler = context->getScheduler();
        _actionManager = context->getActionManager();
        _eventDispatcher = context->getEventDispatcher();
    }
    if (_scheduler != nullptr) {
        _scheduler->retain();
    }
    if (_actionManager != nullptr) {
        _actionManager->retain();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->retain();
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine != nullptr ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node() {
    if (_userObject != nullptr) {
        _userObject->release();
    }
    if (_glProgramState != nullptr) {
        _glProgramState->release();
    }
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    delete _componentContainer;
    _componentContainer = nullptr;
    delete _extras;
    _extras = nullptr;
    // The scheduler never retains its targets: a node that dies with timers still registered
    // (removed without cleanup, or never added) must take them with it.
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    // The manager retains every node with actions, so none are left here to remove.
    if (_actionManager != nullptr) {
        _actionManager->release();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
    // The children list releases each child as the members go.
}

bool Node::init() { return true; }

std::string Node::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

// ---- Z order ----

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) {
        return;
    }
    // The parent is told while the node still holds its old value: a batch node compares the
    // two to decide whether its atlas has to be put in order again.
    if (_parent != nullptr) {
        _parent->reorderChild(this, localZOrder);
    }
    _localZOrder = localZOrder;
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) {
        return;
    }
    _globalZOrder = globalZOrder;
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// ---- Placement ----

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformDirty();
    updatePhysicsBodyAfterScale();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsBodyAfterScale();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) { applyScale(scale); }

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsBodyAfterScale();
}

void Node::setPosition(const Vec2& position) { applyPosition(position); }

void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

void Node::getPosition(float* x, float* y) const {
    if (x != nullptr) {
        *x = _position.x;
    }
    if (y != nullptr) {
        *y = _position.y;
    }
}

void Node::setPositionX(float x) { setPosition(Vec2(x, _position.y)); }

void Node::setPositionY(float y) { setPosition(Vec2(_position.x, y)); }

void Node::setPosition3D(const Vec3& position) {
    _positionZ = position.z;
    setPosition(Vec2(position.x, position.y));
}

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) {
        return;
    }
    markTransformDirty();
    _positionZ = positionZ;
    setGlobalZOrder(positionZ);
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) {
        return;
    }
    _skewX = skewX;
    updatePlainPlacement();
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) {
        return;
    }
    _skewY = skewY;
    updatePlainPlacement();
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (_anchorPoint.equals(anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _anchorInPointsIsOrigin = _anchorPointInPoints.equals(Vec2::ZERO);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (_contentSize.equals(contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _anchorInPointsIsOrigin = _anchorPointInPoints.equals(Vec2::ZERO);
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (_visible == visible) {
        return;
    }
    _visible = visible;
    // Whatever moved while the node was hidden is caught up at its next visit.
    if (_visible) {
        markTransformDirty();
    }
}

void Node::setRotation(float rotation) { applyRotation(rotation); }

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    updatePlainPlacement();
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) {
        return;
    }
    _ignoreAnchorPointForPosition = ignore;
    updatePlainPlacement();
    markTransformDirty();
}

// ---- Children ----

void Node::addChild(Node* child) {
    if (child == nullptr) {
        return;
    }
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        return;
    }
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, "", true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, -1, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (child == nullptr || child->_parent != nullptr) {
        return;
    }
    // A node may not become its own descendant: the tree would turn into a loop.
    for (const Node* ancestor = this; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == child) {
            return;
        }
    }

    if (_children.empty()) {
        _children.reserve(kInitialChildrenCapacity);
    }
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_setLocalZOrder(localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        // A copy: the name may be the child's own, which setName overwrites.
        child->setName(std::string(name));
    }
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    welcomeChild(child);
}

void Node::enterWelcomedChild(Node* child) {
    // The child's callbacks may let go of this node or of the child: both live until the addition
    // is done.
    RetainGuard keepThis(this);
    RetainGuard keepChild(child);
    // A child in a running tree already is one whose own leaving is under way (its onExit override
    // moved it here before its base call): it enters again once that is done.
    if (!child->inRunningTree()) {
        admit(child);
    }
    cascadeToChildren();
}

void Node::admit(Node* child) {
    enterChild(child);
    if (_running && _inRunningTree && _isTransitionFinished && child->_parent == this && child->inRunningTree()) {
        child->onEnterTransitionDidFinish();
    }
}

void Node::rejoinRunningParent(Node* child) {
    Node* parent = child->_parent;
    if (child->inRunningTree() || parent == nullptr || !parent->inRunningTree()) {
        return;
    }
    RetainGuard keepParent(parent);
    parent->admit(child);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const size_t hash = std::hash<std::string>{}(name);
    for (Node* child : _children) {
        // The hash settles most mismatches with one comparison.
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const {
    const size_t length = name.length();
    size_t start = 0;
    size_t count = length;

    bool searchRecursively = false;
    if (length > 2 && name[0] == '/' && name[1] == '/') {
        searchRecursively = true;
        start = 2;
        count -= 2;
    }
    bool searchFromParent = false;
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
        searchFromParent = true;
        // "//.." overlaps both marks: nothing of the pattern is left.
        count = count >= 3 ? count - 3 : 0;
    }

    std::string newName = name.substr(start, count);
    if (searchFromParent) {
        newName.insert(0, "[[:alnum:]]+/");
    }

    if (searchRecursively) {
        doEnumerateRecursive(this, newName, callback);
    } else {
        doEnumerate(newName, callback);
    }
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                const std::function<bool(Node*)>& callback) const {
    if (node->doEnumerate(name, callback)) {
        return true;
    }
    // By index: a callback may change the tree it is searching.
    for (ptrdiff_t i = 0; i < node->_children.size(); ++i) {
        Node* child = node->_children.at(i);
        RetainGuard keep(child);
        if (doEnumerateRecursive(child, name, callback)) {
            return true;
        }
    }
    return false;
}

bool Node::doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const {
    // The part before the first "/" is this level's pattern; the rest goes down.
    bool needRecursive = false;
    std::string searchName = name;
    const size_t slash = name.find('/');
    if (slash != std::string::npos) {
        searchName = name.substr(0, slash);
        name.erase(0, slash + 1);
        needRecursive = true;
    }

    std::regex pattern;
    try {
        pattern.assign(searchName);
    } catch (const std::regex_error&) {
        return false;
    }

    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!std::regex_match(child->_name, pattern)) {
            continue;
        }
        RetainGuard keep(child);
        if (needRecursive) {
            if (child->doEnumerate(name, callback)) {
                return true;
            }
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty() || child == nullptr) {
        return;
    }
    const ptrdiff_t index = _children.getIndex(child);
    if (index >= 0) {
        detachChild(_children, child, index, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) { detachAllChildren(_children, cleanup); }

void Node::detachAllChildren(Vector<Node*>& list, bool cleanup) {
    if (list.empty()) {
        return;
    }
    // A callback may take away the last reference to this node; it still ends the removal.
    RetainGuard keepThis(this);
    Vector<Node*> leaving(std::move(list));
    for (Node* child : leaving) {
        seeOff(child, cleanup);
    }
    leaving.clear();
    if (list.empty()) {
        list = std::move(leaving);  // keeps the capacity
    }
}

void Node::detachChild(Vector<Node*>& list, Node* child, ptrdiff_t index, bool cleanup) {
    if (!cleanup && !child->inRunningTree()) {
        // No callback runs: nothing can change under the removal.
        child->setParent(nullptr);
        list.erase(index);
        return;
    }
    RetainGuard keepThis(this);
    RetainGuard keepChild(child);
    list.erase(index);
    seeOff(child, cleanup);
}

void Node::seeOff(Node* child, bool cleanup) {
    if (child->inRunningTree()) {
        stopRunning(child);
    }
    if (cleanup) {
        child->cleanup();
    }
    if (child->_parent == this) {
        child->setParent(nullptr);
    }
}

void Node::stopRunning(Node* node) {
    node->onExitTransitionDidStart();
    if (node->inRunningTree()) {
        node->onExit();
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr || child->_parent != this) {
        return;
    }
    _reorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setLocalZOrder(localZOrder);
}

void Node::sortAllChildren() {
    if (_reorderChildDirty) {
        // Stable: children of equal z may share an order of arrival (a batch zeroes those of the
        // sprites it places, and they keep it once their parent leaves it), and then the order
        // they have is the one they keep.
        std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
        _reorderChildDirty = false;
    }
}

uint8_t Node::cascade(uint8_t own, uint8_t parent) {
    return static_cast<uint8_t>(static_cast<int>(own) * static_cast<int>(parent) / 255.0);
}

void Node::enterChild(Node* child) {
    RetainGuard keepChild(child);
    child->onEnter();
    // Its callbacks may have taken it out (before it counted as entered, so that the removal had
    // no exit to send), moved it, or taken its parent out of the running tree: it runs only where
    // its parent does. Leaving, its callbacks may move it into a running tree again.
    if (child->inRunningTree() && (child->_parent == nullptr || !child->_parent->inRunningTree())) {
        stopRunning(child);
        rejoinRunningParent(child);
    }
}

void Node::enterChildren(const Vector<Node*>& list) {
    if (list.empty()) {
        return;
    }
    const ChildrenSnapshot walked(list);
    for (Node* child : walked) {
        if (!inRunningTree()) {
            return;  // this node left: its children stay out with it
        }
        if (child->_parent == this && !child->inRunningTree()) {
            enterChild(child);
        }
    }
}

void Node::exitChildren(const Vector<Node*>& list) {
    if (list.empty()) {
        return;
    }
    const ChildrenSnapshot walked(list);
    for (Node* child : walked) {
        if (inRunningTree()) {
            return;  // this node entered again: its children run with it
        }
        if (child->_parent == this && child->inRunningTree()) {
            child->onExit();
            // An onExit override may have moved it into a running tree before its own leaving.
            rejoinRunningParent(child);
        }
    }
}

void Node::finishChildrensTransition(const Vector<Node*>& list) {
    if (list.empty()) {
        return;
    }
    const ChildrenSnapshot walked(list);
    for (Node* child : walked) {
        // One taken out and added back meanwhile heard it as it was added.
        if (child->_parent == this && !child->_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::callOnChildren(const Vector<Node*>& list, void (Node::*call)()) {
    if (list.empty()) {
        return;
    }
    const ChildrenSnapshot walked(list);
    for (Node* child : walked) {
        if (child->_parent == this) {
            (child->*call)();
        }
    }
}

// ---- Identity ----

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = std::hash<std::string>{}(name);
}

void Node::setOnEnterCallback(const std::function<void()>& callback) { extras().onEnterCallback = callback; }

void Node::setOnExitCallback(const std::function<void()>& callback) { extras().onExitCallback = callback; }

void Node::setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
    extras().onEnterTransitionDidFinishCallback = callback;
}

void Node::setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
    extras().onExitTransitionDidStartCallback = callback;
}

void Node::setUserObject(Ref* userObject) {
    if (userObject != nullptr) {
        userObject->retain();
    }
    if (_userObject != nullptr) {
        _userObject->release();
    }
    _userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) {
        return;
    }
    if (glProgramState != nullptr) {
        glProgramState->retain();
    }
    if (_glProgramState != nullptr) {
        _glProgramState->release();
    }
    _glProgramState = glProgramState;
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

// ---- Life cycle ----
// A node is in a running tree from the start of its onEnter to the start of its onExit. Any of
// these calls may run callbacks that change the tree, so the children are walked over a snapshot
// of their list (ChildrenSnapshot), each getting the call only if it is still a child when its
// turn comes; entering and leaving reach only the children not already where the call takes them,
// and the end of the transition only those that haven't heard it since they entered; an entering
// or leaving that a callback overtakes with the opposite call stops where it is, the later call
// having done the work (one overtaken twice, out and back, goes on: what it does then is done
// already). Each node is kept alive through its own call.

void Node::onEnter() {
    RetainGuard keepThis(this);
    _inRunningTree = true;
    if (_extras != nullptr && _extras->onEnterCallback) {
        _extras->onEnterCallback();
        if (!_inRunningTree) {
            return;  // it left in the callback
        }
    }
    _isTransitionFinished = false;
    enterChildren(_children);
    if (!_inRunningTree) {
        return;  // a child's callback took it out
    }
    resume();
    _running = true;
    reportToScript(kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish() {
    RetainGuard keepThis(this);
    if (_extras != nullptr && _extras->onEnterTransitionDidFinishCallback) {
        _extras->onEnterTransitionDidFinishCallback();
    }
    _isTransitionFinished = true;
    finishChildrensTransition(_children);
    reportToScript(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    RetainGuard keepThis(this);
    if (_extras != nullptr && _extras->onExitTransitionDidStartCallback) {
        _extras->onExitTransitionDidStartCallback();
    }
    callOnChildren(_children, &Node::onExitTransitionDidStart);
    reportToScript(kNodeOnExitTransitionDidStart);
}

void Node::onExit() {
    RetainGuard keepThis(this);
    _inRunningTree = false;
    if (_extras != nullptr && _extras->onExitCallback) {
        _extras->onExitCallback();
        if (_inRunningTree) {
            return;  // it came back in the callback
        }
    }
    pause();
    _running = false;
    exitChildren(_children);
    if (_inRunningTree) {
        return;  // a child's callback brought it back
    }
    reportToScript(kNodeOnExit);
}

void Node::cleanup() {
    // The action manager may hold the last reference to this node.
    RetainGuard keep(this);
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
    reportToScript(kNodeOnCleanup);
    callOnChildren(_children, &Node::cleanup);
}

void Node::reportToScript(int action) {
    if (_scriptType == kScriptTypeJavascript) {
        ScriptEngineManager::sendNodeEventToJS(this, action);
    } else if (_scriptType == kScriptTypeLua) {
        ScriptEngineManager::sendNodeEventToLua(this, action);
    }
}

// ---- Drawing ----

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::draw() { draw(SceneContext::get()->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY); }

void Node::visit() {
    SceneContext* context = SceneContext::get();
    visit(context->getRenderer(), context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

Node::MatrixShape Node::modelViewShapeForChildren() {
    if (_modelViewShape == MatrixShape::PLANAR) {
        _modelViewShape = std::memcmp(_modelViewTransform.m, Mat4::IDENTITY.m, sizeof(_modelViewTransform.m)) == 0
                              ? MatrixShape::IDENTITY
                              : MatrixShape::PLANAR_NOT_IDENTITY;
    }
    return _modelViewShape;
}

inline __attribute__((always_inline)) Node::MatrixShape Node::multiplyByNodeToParent(const Mat4& parentTransform,
                                                                                     MatrixShape parentShape,
                                                                                     Mat4* product) const {
    const Mat4& local = getNodeToParentTransform();
    // The flag describes the cache; a kind that hands out another matrix has it tested.
    const bool localIsPlanar = &local == &_transform ? _transformIsPlanar : isPlanar(local);
    if (localIsPlanar && parentShape == MatrixShape::IDENTITY && multiplyPlanarByIdentity(local.m, product->m)) {
        return MatrixShape::PLANAR;
    }
    if (parentShape == MatrixShape::GENERAL || !localIsPlanar) {
        *product = parentTransform * local;
        return isPlanar(*product) ? MatrixShape::PLANAR : MatrixShape::GENERAL;
    }
    multiplyPlanar(parentTransform.m, local.m, product->m);
    return MatrixShape::PLANAR;
}

inline __attribute__((always_inline)) uint32_t Node::updateFlagsAndModelView(const Mat4& parentTransform,
                                                                              uint32_t parentFlags) {
    uint32_t flags = parentFlags;
    flags |= _transformUpdated ? FLAGS_TRANSFORM_DIRTY : 0;
    flags |= _contentSizeDirty ? FLAGS_CONTENT_SIZE_DIRTY : 0;

    // Derived from the parent's size whenever that size, or the fractions, changed.
    if (_usingNormalizedPosition && _parent != nullptr &&
        ((flags & FLAGS_CONTENT_SIZE_DIRTY) != 0 || _normalizedPositionDirty)) {
        const Size& parentSize = _parent->getContentSize();
        _position = Vec2(_normalizedPosition.x * parentSize.width, _normalizedPosition.y * parentSize.height);
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    if ((flags & FLAGS_DIRTY_MASK) != 0) {
        // The common rebuild in line. A kind that hands out a matrix of its own gets the node's
        // own one filled in too, unused: _transform is the node's cache whoever reads it.
        if (_transformDirty && _plainPlacement) {
            computePlainNodeToParentTransform();
        }
        // A parent's own matrix comes with its shape, known since the parent computed it.
        const MatrixShape parentShape =
            _parent != nullptr && &parentTransform == &_parent->_modelViewTransform
                ? _parent->modelViewShapeForChildren()
                : (isPlanar(parentTransform) ? MatrixShape::PLANAR : MatrixShape::GENERAL);
        _modelViewShape = multiplyByNodeToParent(parentTransform, parentShape, &_modelViewTransform);
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    return updateFlagsAndModelView(parentTransform, parentFlags);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = updateFlagsAndModelView(parentTransform, parentFlags);

    if (_children.empty() && !_drawReadsMatrixStack) {
        // A leaf whose draw takes its matrix from the arguments only: nothing below it reads the
        // director's stack either.
        draw(renderer, _modelViewTransform, flags);
        return;
    }
    visitWithMatrixStack(renderer, flags);
}

// Apart from the visit, so that a leaf's visit, the common one, keeps a small frame.
__attribute__((noinline)) void Node::visitWithMatrixStack(Renderer* renderer, uint32_t flags) {
    // Kinds that still read the director's matrix stack find the node's matrix on top.
    SceneContext* context = SceneContext::get();
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    if (_children.empty()) {
        draw(renderer, _modelViewTransform, flags);
    } else {
        sortAllChildren();
        // By index, with each child kept alive while it is visited: a draw may change the tree.
        // The list is read again at every step, where the index was just checked against it.
        ptrdiff_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.begin()[i];
            if (child->_localZOrder >= 0) {
                break;
            }
            RetainGuard keep(child);
            child->visit(renderer, _modelViewTransform, flags);
        }
        draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            Node* child = _children.begin()[i];
            RetainGuard keep(child);
            child->visit(renderer, _modelViewTransform, flags);
        }
    }

    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

Scene* Node::getScene() const { return _parent != nullptr ? _parent->getScene() : nullptr; }

Rect Node::getBoundingBox() const {
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// ---- Timers and listeners ----

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
    }
    if (dispatcher != nullptr) {
        dispatcher->retain();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->release();
    }
    _eventDispatcher = dispatcher;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
    if (scheduler != nullptr) {
        scheduler->retain();
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
    }
    _scheduler = scheduler;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    // The old manager may hold the last reference to this node.
    RetainGuard keep(this);
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (actionManager != nullptr) {
        actionManager->retain();
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
    }
    _actionManager = actionManager;
}

Action* Node::runAction(Action* action) {
    if (_actionManager != nullptr) {
        _actionManager->addAction(action, this, !_running);
    }
    return action;
}

void Node::stopAllActions() {
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
}

void Node::stopAction(Action* action) {
    if (_actionManager != nullptr) {
        _actionManager->removeAction(action);
    }
}

void Node::stopActionByTag(int tag) {
    if (_actionManager != nullptr) {
        _actionManager->removeActionByTag(tag, this);
    }
}

Action* Node::getActionByTag(int tag) {
    return _actionManager != nullptr ? _actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const {
    return _actionManager != nullptr ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

void Node::scheduleUpdate() {
    if (_scheduler != nullptr) {
        _scheduler->scheduleUpdate(this, 0, !_running);
    }
}

void Node::unscheduleUpdate() {
    if (_scheduler != nullptr) {
        _scheduler->unscheduleUpdate(this);
    }
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    if (_scheduler != nullptr && selector != nullptr) {
        _scheduler->schedule(selector, this, interval, TK_REPEAT_FOREVER, 0.0f, !_running);
    }
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (_scheduler != nullptr && selector != nullptr) {
        _scheduler->unschedule(selector, this);
    }
}

void Node::pause() {
    if (_scheduler != nullptr) {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager != nullptr) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->pauseEventListenersForTarget(this, false);
    }
}

void Node::resume() {
    if (_scheduler != nullptr) {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager != nullptr) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->resumeEventListenersForTarget(this, false);
    }
}

void Node::update(float delta) {
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->visit(delta);
    }
}

// ---- Components ----

bool Node::addComponent(Component* component) {
    if (_componentContainer == nullptr) {
        _componentContainer = new ComponentContainer(this);
    }
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer != nullptr && _componentContainer->remove(name);
}

void Node::removeAllComponents() {
    if (_componentContainer != nullptr) {
        _componentContainer->removeAll();
    }
}


void Node::updateTransform() {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateTransform();
    }
}

// ---- Transforms ----

// In line in the visit: it runs for every moving node each frame.
inline __attribute__((always_inline)) void Node::computePlainNodeToParentTransform() const {
    // computeNodeToParentTransform, with the parts a placement without skew, 3D rotation, extra
    // matrix or ignored anchor skips left out, and every kept term in the same order, so the
    // matrix is the same to the bit. The sine and cosine come first, so that nothing else
    // is live across their call.
    float cx, sx, cy, sy;
    rotationTerms(_rotationZ_X, _rotationZ_Y, &cx, &sx, &cy, &sy);

    const float scaleX = _scaleX;
    const float scaleY = _scaleY;
    const Vec2 scaledAnchor(_anchorPointInPoints.x * scaleX, _anchorPointInPoints.y * scaleY);
    float x = _position.x;
    float y = _position.y;
    if (!_anchorInPointsIsOrigin) {
        foldAnchorIntoTranslation(cx, sx, cy, sy, scaledAnchor, &x, &y);
    }
    const float a = cy * scaleX;
    const float b = sy * scaleX;
    const float c = -sx * scaleY;
    const float d = cx * scaleY;
    roundTripThroughAnchor(a, b, c, d, scaledAnchor, &x, &y);
    const float z = (_positionZ + 0.0f) + 0.0f;

    writePlanar(_transform.m, a, b, c, d, _scaleZ, x, y, z);
    _transformIsPlanar = true;
    _transformDirty = false;
}

// Apart, so that getNodeToParentTransform stays small enough to be taken in line where it is
// called through the node's type.
__attribute__((noinline)) void Node::updateNodeToParentTransform() const {
    if (_plainPlacement) {
        computePlainNodeToParentTransform();
    } else {
        computeNodeToParentTransform();
    }
}

const Mat4& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        updateNodeToParentTransform();
    }
    return _transform;
}

void Node::updatePlainPlacement() {
    _plainPlacement = !_ignoreAnchorPointForPosition && !_useAdditionalTransform && !eitherNonZero(_skewX, _skewY) &&
                      !eitherNonZero(_rotationX, _rotationY);
}

void Node::computeNodeToParentTransform() const {
    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx, sx, cy, sy;
    rotationTerms(_rotationZ_X, _rotationZ_Y, &cx, &sx, &cy, &sy);

    const bool needsSkewMatrix = eitherNonZero(_skewX, _skewY);
    const bool anchorIsOrigin = _anchorInPointsIsOrigin;
    const Vec2 scaledAnchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);

    // Without skew the anchor is folded into the translation: the anchor point lands on the
    // position.
    if (!needsSkewMatrix && !anchorIsOrigin) {
        foldAnchorIntoTranslation(cx, sx, cy, sy, scaledAnchor, &x, &y);
    }

    const float a = cy * _scaleX;
    const float b = sy * _scaleX;
    const float c = -sx * _scaleY;
    const float d = cx * _scaleY;
    const bool turnsIn3D = eitherNonZero(_rotationX, _rotationY);
    if (!_ignoreAnchorPointForPosition && !turnsIn3D) {
        // The 3D rotations turn about the anchor point: with none, the translation there and
        // back is only its rounding, kept so that the matrix stays exactly what it always was.
        roundTripThroughAnchor(a, b, c, d, scaledAnchor, &x, &y);
        z = (z + 0.0f) + 0.0f;
    }

    writePlanar(_transform.m, a, b, c, d, _scaleZ, x, y, z);

    if (turnsIn3D) {
        // The 3D rotations turn about the anchor point.
        if (!_ignoreAnchorPointForPosition) {
            _transform.translate(scaledAnchor.x, scaledAnchor.y, 0);
        }
        if (_rotationY != 0) {
            Mat4 rotationY;
            Mat4::createRotationY(_rotationY * kDegreesToRadians, &rotationY);
            _transform.multiply(rotationY);
        }
        if (_rotationX != 0) {
            Mat4 rotationX;
            Mat4::createRotationX(_rotationX * kDegreesToRadians, &rotationX);
            _transform.multiply(rotationX);
        }
        if (!_ignoreAnchorPointForPosition) {
            _transform.translate(-scaledAnchor.x, -scaledAnchor.y, 0);
        }
    }

    if (needsSkewMatrix) {
        // (x, y) -> (x + tan(skew Y)·y, tan(skew X)·x + y), given row by row.
        const Mat4 skewMatrix(1, std::tan(_skewY * kDegreesToRadians), 0, 0,
                              std::tan(_skewX * kDegreesToRadians), 1, 0, 0,
                              0, 0, 1, 0,
                              0, 0, 0, 1);
        _transform.multiply(skewMatrix);
        if (!anchorIsOrigin) {
            float* m = _transform.m;
            m[12] += -m[0] * _anchorPointInPoints.x - m[4] * _anchorPointInPoints.y;
            m[13] += -m[1] * _anchorPointInPoints.x - m[5] * _anchorPointInPoints.y;
        }
    }

    if (_useAdditionalTransform) {
        _transform.multiply(_extras->additionalTransform);
    }

    // What the plain placement writes above is planar by construction; only the extra products
    // can leave the plane.
    _transformIsPlanar = (!turnsIn3D && !needsSkewMatrix && !_useAdditionalTransform) || isPlanar(_transform);
    _transformDirty = false;
}

Mat4 Node::transform(const Mat4& parentTransform) {
    Mat4 product;
    multiplyByNodeToParent(parentTransform, isPlanar(parentTransform) ? MatrixShape::PLANAR : MatrixShape::GENERAL,
                           &product);
    return product;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformIsPlanar = isPlanar(transform);
    _transformDirty = false;
    _transformUpdated = true;
    // The cached inverse belonged to the replaced matrix.
    _inverseDirty = true;
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        extras().inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return extras().inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 result = getNodeToParentTransform();
    for (const Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->_parent) {
        result = ancestor->getNodeToParentTransform() * result;
    }
    return result;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->_parent) {
        result = AffineTransformConcat(result, ancestor->getNodeToParentAffineTransform());
    }
    return result;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform != nullptr) {
        extras().additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    updatePlainPlacement();
    markTransformDirty();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec3 point(worldPoint.x, worldPoint.y, 0);
    getWorldToNodeTransform().transformPoint(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec3 point(nodePoint.x, nodePoint.y, 0);
    getNodeToWorldTransform().transformPoint(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

// ---- Colour and opacity ----

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = cascade(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (ptrdiff_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) {
        return;
    }
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = cascade(_realColor.r, parentColor.r);
    _displayedColor.g = cascade(_realColor.g, parentColor.g);
    _displayedColor.b = cascade(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (ptrdiff_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) {
        return;
    }
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    }
}

void Node::setOpacityModifyRGB(bool /*value*/) {}

// ---- Physics hooks ----

__attribute__((noinline, cold)) void Node::updatePhysicsBodiesAfter(PlacementChange change) {
    Scene* scene = getScene();
    switch (change) {
        case PlacementChange::POSITION:
            updatePhysicsBodyPosition(scene);
            break;
        case PlacementChange::ROTATION:
            updatePhysicsBodyRotation(scene);
            break;
        case PlacementChange::SCALE:
            updatePhysicsBodyScale(scene);
            updatePhysicsBodyPosition(scene);
            updatePhysicsBodyRotation(scene);
            break;
    }
}

void Node::updatePhysicsBodyPosition(Scene* scene) {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyRotation(Scene* scene) {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updatePhysicsBodyRotation(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updatePhysicsBodyScale(scene);
    }
}

}  // namespace tovik
