/*
 * Arranges child widgets through a layout manager picked by the layout's type, clips what they
 * draw by a stencil shape or a scissor rectangle, draws a solid or gradient colour and a
 * background image beneath them as protected children, and moves keyboard focus between children.
 * Adding or removing children, entering the scene, changing size or changing type marks the layout
 * dirty, and the next visit lays the children out once before drawing. Stencil clipping queues
 * custom render commands around the stencil shape and the children; their handlers run later, when
 * the renderer executes them, and nested clipping layouts share the static stencil counters below.
 * Focus moves by climbing from a child to its parent layout and descending into child layouts,
 * with a shared depth counter ending searches that go round in a circle.
 */
#include "tovik/ui/Layout.h"

#include <cfloat>

#include "tovik/2d/DrawNode.h"
#include "tovik/2d/DrawPrimitives.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/LayerGradient.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/base/Log.h"
#include "tovik/base/RetainGuard.h"
#include "tovik/extension/Scale9Sprite.h"
#include "tovik/platform/GLView.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/ui/LayoutManager.h"
#include "tovik/ui/LinearHorizontalLayoutManager.h"
#include "tovik/ui/LinearLayoutParameter.h"
#include "tovik/ui/LinearVerticalLayoutManager.h"
#include "tovik/ui/RelativeLayoutManager.h"
#include "tovik/ui/RelativeLayoutParameter.h"

namespace tovik {
namespace ui {

// The stencil bit owned by the clipping layout whose commands are executing, or -1 when none is;
// the handlers raise it before a stencil is drawn and lower it after the children, so the
// outermost layout uses bit 0, the next nested one bit 1, and so on.
GLint Layout::s_layer = -1;
// How many stencil-clipping layouts are being visited (queuing commands, not drawing) right now;
// visit compares it with the surface's stencil bit count before nesting deeper.
int Layout::s_stencilVisitDepth = 0;
// The surface's stencil bit count, read from GL the first time any layout enables stencil
// clipping; -1 until then.
GLint Layout::s_stencilBits = -1;

namespace {

// The distance between two points.
float distanceBetween(const Vec2& a, const Vec2& b) { return (a - b).length(); }

// Focus searches climb and descend the tree; a tree that sends the question round in a circle
// ends it here rather than exhausting the stack.
constexpr int kMaxFocusSearchDepth = 64;
// Shared by every layout, since one search passes through many of them; each guard below adds one
// while its method runs.
int s_focusSearchDepth = 0;

// Scope guard: the count goes up on entry and down on every return path, so an early return can't
// leave it raised. tooDeep is true from the 65th nested call on.
struct FocusSearchDepth {
    FocusSearchDepth() { ++s_focusSearchDepth; }
    ~FocusSearchDepth() { --s_focusSearchDepth; }
    bool tooDeep() const { return s_focusSearchDepth > kMaxFocusSearchDepth; }
};

}  // namespace

// On a failed init the object is deleted and null returned; otherwise it is autoreleased, so a
// caller that keeps it past the current frame must retain it (adding it as a child does that).
Layout* Layout::create() {
    auto* layout = new Layout();
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

// Lets the object factory build a layout from the type name registered just below.
Ref* Layout::createInstance() { return create(); }

const ObjectFactory::TInfo Layout::__Type("Layout", &Layout::createInstance);

// The custom commands only hold these handlers; visit queues the commands, and the handlers run
// when the renderer executes them, so GL state is changed in draw order rather than during the
// visit.
Layout::Layout() {
    _beforeVisitCmdStencil.func = [this] { onBeforeVisitStencil(); };
    _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
    _afterVisitCmdStencil.func = [this] { onAfterVisitStencil(); };
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
}

// Balances the retain taken when stencil clipping was enabled; the stencil node is not a child, so
// nothing else releases it.
Layout::~Layout() {
    if (_clippingStencil != nullptr) {
        _clippingStencil->release();
    }
}

// Starts empty and anchored at its bottom-left corner, and by default passes focus to the child
// nearest the widget that held it.
bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

// ---- Children ----

void Layout::addChild(Node* child) {
    // A null child is dropped here, before its z order and tag are read.
    if (child == nullptr) {
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getTag());
}

// Same null check; the child keeps its own tag.
void Layout::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

// Each marks the layout dirty before the change: the children's callbacks may let go of the layout.
void Layout::addChild(Node* child, int localZOrder, int tag) {
    // Only widgets carry layout parameters; other nodes are added unchanged.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    // Marked before the base call, as the comment above explains; the next visit lays the children
    // out again.
    _doLayoutDirty = true;
    Widget::addChild(child, localZOrder, tag);
}

// Same as the tag overload but the child is added under a name.
void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    _doLayoutDirty = true;
    Widget::addChild(child, localZOrder, name);
}

// Removal changes what the manager has to place, so the layout runs again on the next visit.
void Layout::removeChild(Node* child, bool cleanup) {
    _doLayoutDirty = true;
    Widget::removeChild(child, cleanup);
}

void Layout::removeAllChildren() {
    _doLayoutDirty = true;
    Widget::removeAllChildren();
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    _doLayoutDirty = true;
    Widget::removeAllChildrenWithCleanup(cleanup);
}

// Gives the child the parameter kind the current layout type reads: a missing parameter, or one of
// the other kind, is replaced by a new default. For example, a child with a relative parameter
// added to a vertical layout loses it and gets a fresh linear one. Any other layout type leaves
// the parameter as it is.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    if (child == nullptr) {
        return;
    }
    switch (_layoutType) {
        case Type::HORIZONTAL:
        case Type::VERTICAL:
            if (dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
                child->setLayoutParameter(LinearLayoutParameter::create());
            }
            break;
        case Type::RELATIVE:
            if (dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
                child->setLayoutParameter(RelativeLayoutParameter::create());
            }
            break;
        default:
            break;
    }
}

// ---- Layout ----

void Layout::setLayoutType(Type type) {
    // Existing children get matching parameters too, so switching between linear and relative
    // types discards the children's earlier parameters of the other kind.
    _layoutType = type;
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            supplyTheLayoutParameterLackToChild(widget);
        }
    }
    _doLayoutDirty = true;
}

// A new manager is made on every call; any type other than the three listed has none, and then
// doLayout moves no child.
LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
        case Type::VERTICAL:
            return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL:
            return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE:
            return RelativeLayoutManager::create();
        default:
            return nullptr;
    }
}

// Runs at most once per dirty marking; the flag is cleared even when there is no manager, so a
// layout with no manager is not asked again until something marks it.
void Layout::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    if (LayoutManager* manager = createLayoutManager()) {
        manager->doLayout(this);
    }
    _doLayoutDirty = false;
}

// ---- Life ----

void Layout::onEnter() {
    // The stencil node is not in the children list, so it must be told of enter and exit by hand.
    // Entering may put the layout under a new parent, so both its layout and its cached clipping
    // rectangle are recomputed.
    Widget::onEnter();
    if (_clippingStencil != nullptr) {
        _clippingStencil->onEnter();
    }
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil != nullptr) {
        _clippingStencil->onExit();
    }
}

// Keeps everything sized to the content: the stencil shape, the cached clipping rectangle, the
// centred background image (a nine-slice one is also stretched to fit) and both colour layers.
void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    setStencilClippingSize(_contentSize);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
        if (auto* scale9 = dynamic_cast<extension::Scale9Sprite*>(_backGroundImage)) {
            scale9->setPreferredSize(_contentSize);
        }
    }
    if (_colorRender != nullptr) {
        _colorRender->setContentSize(_contentSize);
    }
    if (_gradientRender != nullptr) {
        _gradientRender->setContentSize(_contentSize);
    }
}

// ---- Drawing and clipping ----

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible layout neither adapts nor lays out. Otherwise layout runs before drawing, so
    // children are drawn at this frame's positions.
    if (!_visible) {
        return;
    }
    adaptRenderers();
    doLayout();

    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
        case ClippingType::STENCIL:
            // Each nesting level takes one stencil bit; past the surface's bits there is none
            // left to clip with.
            if (s_stencilVisitDepth >= s_stencilBits) {
                // Warns only the first time any layout runs out of stencil bits, not on every
                // frame.
                static bool s_told = false;
                if (!s_told) {
                    s_told = true;
                    tovik::log("Layout: stencil clipping nested deeper than the %d stencil bits; drawn unclipped",
                          static_cast<int>(s_stencilBits));
                }
                Widget::visit(renderer, parentTransform, parentFlags);
                return;
            }
            stencilClippingVisit(renderer, parentTransform, parentFlags);
            break;
        case ClippingType::SCISSOR:
            scissorClippingVisit(renderer, parentTransform, parentFlags);
            break;
    }
}

// The order of queued commands is the order of GL changes: clear and draw this layout's stencil
// bit, switch to testing against it, draw the children, then restore the state. The group keeps
// these commands together in the render queue. The model-view matrix is loaded with this layout's
// transform so the stencil node is drawn in its space, and the depth counter stays raised while
// the children are visited, so nested stencil layouts see one more level in use.
void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneContext* context = SceneContext::get();
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    ++s_stencilVisitDepth;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand, this);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdStencil, this);
    _clippingStencil->visit(renderer, _modelViewTransform, flags);
    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd, this);

    visitChildrenAndSelf(renderer, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdStencil, this);
    renderer->popGroup();

    --s_stencilVisitDepth;
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Takes the next stencil bit and a mask of it and every enclosing bit. First level: s_layer goes
// from -1 to 0, mask_layer is 1, mask_layer_l 0, _mask_layer_le 1. One level deeper: s_layer 1,
// mask_layer 2, mask_layer_l 1, _mask_layer_le 3. All stencil and depth-write state in force is
// saved, so onAfterVisitStencil can restore it exactly for enclosing layouts and later siblings.
void Layout::onBeforeVisitStencil() {
    s_layer++;
    const GLuint mask_layer = 1u << s_layer;
    const GLuint mask_layer_l = mask_layer - 1;
    _mask_layer_le = mask_layer | mask_layer_l;

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<GLenum>(value);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);

    // Writes go only to this layout's bit, and depth writes are off so the stencil shape leaves
    // the depth buffer as it was.
    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask_layer);
    glDepthMask(GL_FALSE);

    // Clear this layer's bit over the whole surface, then let the stencil shape set it.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask_layer), mask_layer);
    // GL_NEVER fails every fragment, so the fail operation GL_ZERO clears this bit, and only this
    // bit because of the write mask, wherever the quad covers.
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    // Nothing reaches the colour buffer because every fragment fails the test.
    drawFullScreenQuadClearStencil();
    // The stencil node is drawn next under these settings: each covered fragment still fails, and
    // GL_REPLACE writes the reference value, so this layout's bit is set exactly where the shape
    // lies, with no colour drawn.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask_layer), mask_layer);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

// With identity projection and model-view, the corners (-1, -1) and (1, 1) are the corners of clip
// space, so the rectangle covers the whole viewport whatever the layout's transform. Both matrices
// are pushed first and popped after, leaving the scene's matrices untouched.
void Layout::drawFullScreenQuadClearStencil() {
    SceneContext* context = SceneContext::get();
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    context->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    DrawPrimitives::drawSolidRect(Vec2(-1, -1), Vec2(1, 1), Color4F(1, 1, 1, 1));
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

// Restores the depth write mask saved before the stencil was drawn. At nesting level two,
// _mask_layer_le is 3, so a fragment passes only where bits 0 and 1 are both set, that is inside
// this stencil and the enclosing one.
void Layout::onAfterDrawStencil() {
    glDepthMask(_currentDepthWriteMask);
    // Only where this stencil and every enclosing one are set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_mask_layer_le), _mask_layer_le);
    // The children read the stencil but never change it.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Puts back the state saved in onBeforeVisitStencil, in reverse of how it was changed, and
// disables the test only if it was off before. Lowering s_layer lets the next sibling layout reuse
// the same bit.
void Layout::onAfterVisitStencil() {
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled) {
        glDisable(GL_STENCIL_TEST);
    }
    s_layer--;
}

// Unlike stencil clipping, no group command or matrix change is needed: the scissor rectangle is
// computed in world points. The base visit draws the children and the protected children
// (background) between the two commands.
void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor, this);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor, this);
}

void Layout::onBeforeVisitScissor() {
    // An enclosing scissor layout's rectangle comes back after this one, so that its children
    // drawn after this layout stay clipped.
    _scissorOldState = glIsEnabled(GL_SCISSOR_TEST);
    // Without a GL view the test is enabled but the rectangle stays whatever it was.
    GLView* view = SceneContext::get()->getOpenGLView();
    if (_scissorOldState && view != nullptr) {
        _clippingOldRect = view->getScissorRect();
    }
    // Read at render time, after the layout was visited, so the cached rectangle is current for
    // this frame unless it was left unmarked.
    const Rect& clippingRect = getClippingRect();
    glEnable(GL_SCISSOR_TEST);
    if (view != nullptr) {
        view->setScissorInPoints(clippingRect.origin.x, clippingRect.origin.y, clippingRect.size.width,
                                 clippingRect.size.height);
    }
}

// If an enclosing scissor was on, its rectangle comes back; otherwise the test goes off as it was.
// With no view the test is also turned off, even when it had been on before.
void Layout::onAfterVisitScissor() {
    GLView* view = SceneContext::get()->getOpenGLView();
    if (_scissorOldState && view != nullptr) {
        view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y, _clippingOldRect.size.width,
                                 _clippingOldRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Cached until onEnter or onSizeChanged marks it dirty, so moving or scaling the layout alone does
// not refresh it. The returned reference is to the member and changes on the next recompute.
const Rect& Layout::getClippingRect() {
    if (!_clippingRectDirty) {
        return _clippingRect;
    }
    // The anchor point in world space; the rectangle's corner lies the anchor's share of the
    // scaled size below and left of it.
    const Vec2 world = convertToWorldSpaceAR(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // Only the transform's a and d entries are used, so the size is scaled along the axes.
    // Example: anchor at world (100, 100), content 200 by 100, scale 1, anchor point (0.5, 0.5)
    // gives w 200, h 100, x0 0, y0 50.
    const float w = _contentSize.width * t.a;
    const float h = _contentSize.height * t.d;
    const float x0 = world.x - w * _anchorPoint.x;
    const float y0 = world.y - h * _anchorPoint.y;

    // The clipping parent is looked up anew each time: one found earlier may have been left, or
    // died, since.
    Layout* clippingParent = nullptr;
    // Climbs only while ancestors are layouts; the first one with clipping on bounds this
    // rectangle, whatever its clipping type.
    for (Layout* parent = dynamic_cast<Layout*>(_parent); parent != nullptr;
         parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (parent->isClippingEnabled()) {
            clippingParent = parent;
            break;
        }
    }

    if (clippingParent == nullptr) {
        _clippingRect = Rect(x0, y0, w, h);
    } else {
        // The parent's rectangle is itself cut by its own clipping ancestors, recursively.
        const Rect parentRect = clippingParent->getClippingRect();
        float x = x0;
        float y = y0;
        float width = w;
        float height = h;
        // Each side is cut back to the parent's. Example: parent rectangle (10, 0, 100, 100), own
        // x0 0 and w 200: left is -10, so x becomes 10 and width 190; right is 200 - 110 = 90, so
        // width ends at 100, exactly the parent's span.
        const float left = x0 - parentRect.origin.x;
        if (left < 0) {
            x = parentRect.origin.x;
            width += left;
        }
        const float right = (x0 + w) - (parentRect.origin.x + parentRect.size.width);
        if (right > 0) {
            width -= right;
        }
        const float top = (y0 + h) - (parentRect.origin.y + parentRect.size.height);
        if (top > 0) {
            height -= top;
        }
        const float bottom = y0 - parentRect.origin.y;
        if (bottom < 0) {
            y = parentRect.origin.y;
            height += bottom;
        }
        // With no overlap at all the width or height would go negative; it is held at zero so the
        // scissor hides everything.
        _clippingRect = Rect(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
    }
    _clippingRectDirty = false;
    return _clippingRect;
}

// Only stencil clipping needs a node: scissor clipping just flips the flag. The stencil bit count
// is read once, on the first stencil enable by any layout. The stencil node is entered at once if
// the layout is already running, retained because it is not a child, and drawn to the current
// size. Disabling undoes each of these in reverse.
void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (enabled) {
        if (s_stencilBits < 0) {
            glGetIntegerv(GL_STENCIL_BITS, &s_stencilBits);
        }
        _clippingStencil = DrawNode::create();
        if (_running) {
            _clippingStencil->onEnter();
        }
        _clippingStencil->retain();
        setStencilClippingSize(_contentSize);
    } else {
        if (_running) {
            _clippingStencil->onExit();
        }
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

// The stencil node belongs to the stencil type, so clipping is turned off under the old type
// (releasing any node) and back on under the new one (making one if needed), keeping the enabled
// state the caller had.
void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

// Redraws the stencil as one filled rectangle from the node's origin to its content size, in the
// layout's own space. The colour does not matter: while the shape is drawn every fragment fails
// the stencil test, so no colour is written.
void Layout::setStencilClippingSize(const Size& size) {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr) {
        return;
    }
    const Vec2 rect[4] = {Vec2::ZERO, Vec2(size.width, 0), Vec2(size.width, size.height), Vec2(0, size.height)};
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, Color4F(0, 1, 0, 1), 0, Color4F(0, 1, 0, 1));
}

// ---- Background ----

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_colorType == type) {
        return;
    }
    switch (_colorType) {
        case BackGroundColorType::NONE:
            if (_colorRender != nullptr) {
                removeProtectedChild(_colorRender);
                _colorRender = nullptr;
            }
            if (_gradientRender != nullptr) {
                removeProtectedChild(_gradientRender);
                _gradientRender = nullptr;
            }
            break;
        case BackGroundColorType::SOLID:
            if (_colorRender != nullptr) {
                removeProtectedChild(_colorRender);
                _colorRender = nullptr;
            }
            break;
        case BackGroundColorType::GRADIENT:
            if (_gradientRender != nullptr) {
                removeProtectedChild(_gradientRender);
                _gradientRender = nullptr;
            }
            break;
    }
    _colorType = type;
    switch (_colorType) {
        case BackGroundColorType::SOLID:
            _colorRender = LayerColor::create();
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_colorOpacity);
            _colorRender->setColor(_color);
            addProtectedChild(_colorRender, -2, -1);
            break;
        case BackGroundColorType::GRADIENT:
            _gradientRender = LayerGradient::create();
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_colorOpacity);
            _gradientRender->setStartColor(_gradientStartColor);
            _gradientRender->setEndColor(_gradientEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, -2, -1);
            break;
        default:
            break;
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    // Stored even without a solid render, so a render made later by setBackGroundColorType starts
    // with it.
    _color = color;
    if (_colorRender != nullptr) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    // Stored even in solid or no-colour mode, for the same reason.
    _gradientStartColor = startColor;
    _gradientEndColor = endColor;
    if (_gradientRender != nullptr) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    // One opacity is shared by the solid and the gradient render.
    _colorOpacity = opacity;
    if (_colorRender != nullptr) {
        _colorRender->setOpacity(opacity);
    }
    if (_gradientRender != nullptr) {
        _gradientRender->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender != nullptr) {
        _gradientRender->setVector(vector);
    }
}

// Makes the image node of the kind the nine-slice flag selects and centres it; the texture is set
// by the caller. Protected z -1 puts it above the colour renders and below every child.
void Layout::addBackGroundImage() {
    if (_backGroundScale9Enabled) {
        auto* scale9 = extension::Scale9Sprite::create();
        scale9->setPreferredSize(_contentSize);
        _backGroundImage = scale9;
    } else {
        _backGroundImage = Sprite::create();
    }
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

// An empty name is ignored and leaves any image in place. The node takes the file or sprite frame
// according to the type; afterwards its size is recorded and the stored colour and opacity are
// reapplied, since a new node or texture would otherwise drop them.
void Layout::setBackGroundImage(const std::string& fileName, TextureResType type) {
    if (fileName.empty()) {
        return;
    }
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = type;
    if (auto* scale9 = dynamic_cast<extension::Scale9Sprite*>(_backGroundImage)) {
        switch (type) {
            case TextureResType::LOCAL:
                scale9->initWithFile(fileName);
                break;
            case TextureResType::PLIST:
                scale9->initWithSpriteFrameName(fileName);
                break;
        }
        scale9->setPreferredSize(_contentSize);
    } else if (auto* sprite = dynamic_cast<Sprite*>(_backGroundImage)) {
        switch (type) {
            case TextureResType::LOCAL:
                sprite->setTexture(fileName);
                // A zero content size after setTexture is how a failed load shows.
                if (sprite->getContentSize().equals(Size::ZERO)) {
                    tovik::log("Layout: can't load the background image %s", fileName.c_str());
                }
                break;
            case TextureResType::PLIST:
                if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName)) {
                    sprite->setSpriteFrame(frame);
                } else {
                    tovik::log("Layout: no sprite frame named %s for the background image", fileName.c_str());
                }
                break;
        }
    }
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

// Clearing the stored name means a later nine-slice toggle or clone calls setBackGroundImage with
// an empty name, which returns without loading.
void Layout::removeBackGroundImage() {
    if (_backGroundImage == nullptr) {
        return;
    }
    removeProtectedChild(_backGroundImage);
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

// The image node's kind can't change in place, so it is removed and rebuilt, then the stored file,
// type and cap insets are applied to the new node.
void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) {
        return;
    }
    if (_backGroundImage != nullptr) {
        removeProtectedChild(_backGroundImage, true);
        _backGroundImage = nullptr;
    }
    _backGroundScale9Enabled = enabled;
    addBackGroundImage();
    setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

// Always stored; passed on only when the nine-slice node has a batch node, and the stored value is
// applied again after each nine-slice toggle.
void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (auto* scale9 = dynamic_cast<extension::Scale9Sprite*>(_backGroundImage)) {
        if (scale9->getBatchNode() != nullptr) {
            scale9->setCapInsets(capInsets);
        }
    }
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setOpacity(opacity);
    }
}

// ---- Cloning ----

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copyClonedWidgetChildren(Widget* model) { Widget::copyClonedWidgetChildren(model); }

// Order matters: the nine-slice flag comes before the image so the file lands in the right kind of
// node, and the colour type comes before the colour values only for the renders to exist when they
// are set. Clipping is enabled before its type is set; setClippingType then disables and
// re-enables under the model's type, so the stencil node matches. A widget that is not a layout
// copies nothing.
void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (model == nullptr) {
        return;
    }
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_color);
    setBackGroundColor(model->_gradientStartColor, model->_gradientEndColor);
    setBackGroundColorOpacity(model->_colorOpacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
}

// ---- Focus ----

Size Layout::getLayoutAccumulatedSize() const {
    // Sums the content sizes of plain widget children plus half of each one's margins, and adds
    // nested layouts' own accumulated sizes. A line shares one cross size: a horizontal layout
    // with three widgets 30 high sums 90 and keeps 90 - 90 / 3 * 2 = 30.
    Size size;
    int widgetCount = 0;
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            size.width += inner.width;
            size.height += inner.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                margin = parameter->getMargin();
            }
            const Size& childSize = widget->getContentSize();
            size.width += childSize.width + (margin.left + margin.right) * 0.5f;
            size.height += childSize.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    // Across a line only one child counts; with no plain widget there is nothing to share out.
    if (widgetCount > 0) {
        if (_layoutType == Type::HORIZONTAL) {
            size.height -= size.height / widgetCount * (widgetCount - 1);
        } else if (_layoutType == Type::VERTICAL) {
            size.width -= size.width / widgetCount * (widgetCount - 1);
        }
    }
    return size;
}

// A layout's centre comes from the accumulated size of its children rather than its own content
// size, which starts at zero.
Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout != nullptr ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// The distance from the base widget to the closest focus-enabled widget anywhere below, descending
// into nested layouts; FLT_MAX when none. Each distance is truncated to whole points before
// comparing.
float Layout::calculateNearestDistance(Widget* baseWidget) const {
    float distance = FLT_MAX;
    const Vec2 basePosition = getWorldCenterPoint(baseWidget);
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        int length = 0;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = static_cast<int>(layout->calculateNearestDistance(baseWidget));
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            length = static_cast<int>(distanceBetween(getWorldCenterPoint(widget), basePosition));
        } else {
            continue;
        }
        if (length < distance) {
            distance = static_cast<float>(length);
        }
    }
    return distance;
}

// The mirror of calculateNearestDistance: the largest distance, -FLT_MAX when none.
float Layout::calculateFarthestDistance(Widget* baseWidget) const {
    float distance = -FLT_MAX;
    const Vec2 basePosition = getWorldCenterPoint(baseWidget);
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        int length = 0;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = static_cast<int>(layout->calculateFarthestDistance(baseWidget));
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            length = static_cast<int>(distanceBetween(getWorldCenterPoint(widget), basePosition));
        } else {
            continue;
        }
        if (length > distance) {
            distance = static_cast<float>(length);
        }
    }
    return distance;
}

// Falls back to 0 when no child can take focus, the same index as the first child.
int Layout::findFirstFocusEnabledWidgetIndex() const {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget != nullptr && widget->isFocusEnabled()) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// The direction is only range-checked here, not used to pick a side. A nested layout counts by its
// nearest focus-enabled descendant. Index 0 is returned when no focus-enabled child exists; the
// caller's index lookup then takes the first widget.
int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    if (baseWidget == nullptr || baseWidget == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) {
        return 0;
    }
    float distance = FLT_MAX;
    int found = 0;
    const Vec2 basePosition = getWorldCenterPoint(baseWidget);
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget == nullptr || !widget->isFocusEnabled()) {
            continue;
        }
        float length = 0;
        if (auto* layout = dynamic_cast<Layout*>(widget)) {
            length = layout->calculateNearestDistance(baseWidget);
        } else {
            length = distanceBetween(getWorldCenterPoint(widget), basePosition);
        }
        if (length < distance) {
            found = static_cast<int>(i);
            distance = length;
        }
    }
    return found;
}

// Same as the nearest search but keeps the largest distance; the two are chosen between by
// findProperSearchingFunctor.
int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    if (baseWidget == nullptr || baseWidget == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) {
        return 0;
    }
    float distance = -FLT_MAX;
    int found = 0;
    const Vec2 basePosition = getWorldCenterPoint(baseWidget);
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget == nullptr || !widget->isFocusEnabled()) {
            continue;
        }
        float length = 0;
        if (auto* layout = dynamic_cast<Layout*>(widget)) {
            length = layout->calculateFarthestDistance(baseWidget);
        } else {
            length = distanceBetween(getWorldCenterPoint(widget), basePosition);
        }
        if (length > distance) {
            found = static_cast<int>(i);
            distance = length;
        }
    }
    return found;
}

// Depth-first: a nested layout is searched through before the siblings after it.
Widget* Layout::findFirstNonLayoutWidget() {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) {
                return found;
            }
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Compares the incoming widget's centre with the layout's first plain widget to decide whether
// focus enters at the near or the far child. Example, moving LEFT with the base at x 300 and the
// first widget at x 100: the base lies beyond the first widget in the moving direction's opposite
// side, so the nearest child is chosen. The functor set in init is replaced on every call; with no
// base or no plain widget it is left as it was.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget) {
    if (baseWidget == nullptr) {
        return;
    }
    Widget* firstWidget = findFirstNonLayoutWidget();
    if (firstWidget == nullptr) {
        return;
    }
    const Vec2 p = getWorldCenterPoint(baseWidget);
    const Vec2 q = getWorldCenterPoint(firstWidget);
    bool nearest = true;
    switch (direction) {
        case FocusDirection::LEFT:
            nearest = p.x > q.x;
            break;
        case FocusDirection::RIGHT:
            nearest = !(p.x > q.x);
            break;
        case FocusDirection::UP:
            nearest = p.y < q.y;
            break;
        case FocusDirection::DOWN:
            nearest = p.y > q.y;
            break;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findNearestChildWidgetIndex(d, base); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findFarthestChildWidgetIndex(d, base); };
    }
}

// The first widget at or after index, wrapping round to the start; non-widget nodes are skipped.
// Null only when no child is a widget.
Widget* Layout::getChildWidgetByIndex(ptrdiff_t index) const {
    for (ptrdiff_t i = index; i < _children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    for (ptrdiff_t i = 0; i < index && i < _children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

bool Layout::checkFocusEnabledChild() const {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget != nullptr && widget->isFocusEnabled()) {
            return true;
        }
    }
    return false;
}

// The focus goes to `next`, or into it when it is a layout.
Widget* Layout::focusedOrPassedTo(FocusDirection direction, Widget* current, Widget* next) {
    if (auto* layout = dynamic_cast<Layout*>(next)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

// With no focus-enabled child the layout returns itself, which findNextFocusedWidget treats as a
// signal to keep climbing.
Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    if (!checkFocusEnabledChild()) {
        return this;
    }
    Widget* previous = Widget::getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* widget = getChildWidgetByIndex(index);
    if (widget == nullptr) {
        return nullptr;
    }
    return focusedOrPassedTo(direction, current, widget);
}

// True when the widget sits at the end of its linear container in the moving direction and every
// enclosing linear container is at its end too; a move across the container's axis defers wholly
// to the parent. With no layout parent the top is reached and the answer is true; a parent of any
// other type gives false.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    auto* parent = dynamic_cast<Layout*>(widget->getParent());
    if (parent == nullptr) {
        return true;
    }
    const Vector<Node*>& container = parent->getChildren();
    const ptrdiff_t index = container.getIndex(widget);
    // The index and last position count every child node, widgets or not.
    const ptrdiff_t last = container.size() - 1;
    if (parent->getLayoutType() == Type::HORIZONTAL) {
        switch (direction) {
            case FocusDirection::LEFT:
                return index == 0 && isLastWidgetInContainer(parent, direction);
            case FocusDirection::RIGHT:
                return index == last && isLastWidgetInContainer(parent, direction);
            default:
                return isLastWidgetInContainer(parent, direction);
        }
    }
    if (parent->getLayoutType() == Type::VERTICAL) {
        switch (direction) {
            case FocusDirection::UP:
                return index == 0 && isLastWidgetInContainer(parent, direction);
            case FocusDirection::DOWN:
                return index == last && isLastWidgetInContainer(parent, direction);
            default:
                return isLastWidgetInContainer(parent, direction);
        }
    }
    return false;
}

// Walks up through layout ancestors that loop focus. A looping horizontal ancestor answers true
// for a left or right move, a looping vertical one for up or down; one whose axis crosses the move
// is skipped, and a looping ancestor of any other type ends the search with false.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    for (auto* parent = dynamic_cast<Layout*>(widget->getParent()); parent != nullptr;
         parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (!parent->isLoopFocus()) {
            continue;
        }
        const bool horizontalMove = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        if (parent->getLayoutType() == Type::HORIZONTAL) {
            if (horizontalMove) {
                return true;
            }
        } else if (parent->getLayoutType() == Type::VERTICAL) {
            if (!horizontalMove) {
                return true;
            }
        } else {
            return false;
        }
    }
    return false;
}

// Forward search within this layout. A focus-enabled next widget is entered; a disabled one
// becomes the new starting point and the search recurses from it. Past the end, a looping layout
// wraps to its first widget; otherwise, at the edge with no looping ancestor, focus stays; else
// the search is handed up to the base class with this layout as the current widget.
Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    FocusSearchDepth depth;
    if (depth.tooDeep()) {
        return current;
    }
    const ptrdiff_t index = _children.getIndex(current) + 1;  // 0 when current is no child
    if (index < _children.size()) {
        Widget* next = getChildWidgetByIndex(index);
        if (next == nullptr) {
            return current;
        }
        if (next->isFocusEnabled()) {
            return focusedOrPassedTo(direction, current, next);
        }
        // A widget found before the index means the search came round: none lies ahead.
        if (_children.getIndex(next) < index) {
            return current;
        }
        return getNextFocusedWidget(direction, next);
    }
    if (_loopFocus) {
        if (checkFocusEnabledChild()) {
            // Not null: checkFocusEnabledChild has just found a widget child.
            Widget* next = getChildWidgetByIndex(0);
            if (next->isFocusEnabled()) {
                return focusedOrPassedTo(direction, current, next);
            }
            return getNextFocusedWidget(direction, next);
        }
        // Focus stays: a layout passed in is returned as it is, otherwise the widget held in
        // _focusedWidget.
        return dynamic_cast<Layout*>(current) != nullptr ? current : _focusedWidget;
    }
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction)) {
        return dynamic_cast<Layout*>(current) != nullptr ? current : _focusedWidget;
    }
    return Widget::findNextFocusedWidget(direction, this);
}

// The mirror of getNextFocusedWidget, moving towards the first child and wrapping to the last.
Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    FocusSearchDepth depth;
    if (depth.tooDeep()) {
        return current;
    }
    const ptrdiff_t currentIndex = _children.getIndex(current);
    // When current is not a child, its index is -1 and this is -2, so the search goes straight to
    // the loop or edge handling.
    const ptrdiff_t index = currentIndex - 1;
    if (index >= 0) {
        Widget* next = getChildWidgetByIndex(index);
        if (next == nullptr) {
            return current;
        }
        if (next->isFocusEnabled()) {
            return focusedOrPassedTo(direction, current, next);
        }
        // A widget found at or after the current one means none lies behind.
        if (_children.getIndex(next) >= currentIndex) {
            return current;
        }
        return getPreviousFocusedWidget(direction, next);
    }
    if (_loopFocus) {
        if (checkFocusEnabledChild()) {
            // The lookup wraps to the start when the last child is not a widget.
            Widget* next = getChildWidgetByIndex(_children.size() - 1);
            if (next->isFocusEnabled()) {
                return focusedOrPassedTo(direction, current, next);
            }
            return getPreviousFocusedWidget(direction, next);
        }
        return dynamic_cast<Layout*>(current) != nullptr ? current : _focusedWidget;
    }
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction)) {
        return dynamic_cast<Layout*>(current) != nullptr ? current : _focusedWidget;
    }
    return Widget::findNextFocusedWidget(direction, this);
}

// Two modes. When focus is being passed into this layout, or the layout itself is focused, focus
// goes down into a child or, failing that, up to the parent. Otherwise current is a focused widget
// inside and moves along the layout's axis to the previous or next child, or across it only when
// the edge and loop rules allow.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    FocusSearchDepth depth;
    if (depth.tooDeep()) {
        return current;
    }
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(_parent);
        // Cleared before anything else so a later search through this layout starts in the moving
        // mode.
        _isFocusPassing = false;
        Widget* widget = this;
        if (_passFocusToChild) {
            widget = passFocusToChild(direction, current);
            // A plain widget that took focus, or null, ends the search. A layout result (this
            // layout, when no child could take focus) goes on to the parent below.
            if (widget == nullptr || dynamic_cast<Layout*>(widget) == nullptr) {
                return widget;
            }
        }
        if (parent != nullptr) {
            // The parent is put in passing mode so it hands focus on from this layout instead of
            // treating it as a focused child.
            parent->_isFocusPassing = true;
            return parent->findNextFocusedWidget(direction, this);
        }
        return widget;
    }
    // A widget that is neither focused nor a layout can't be moved from and is returned unchanged.
    if (current == nullptr || (!current->isFocused() && dynamic_cast<Layout*>(current) == nullptr)) {
        return current;
    }
    const bool along = _layoutType == Type::HORIZONTAL
                           ? (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT)
                           : (direction == FocusDirection::UP || direction == FocusDirection::DOWN);
    // Only linear layouts order their children along an axis; other types keep focus where it is.
    if (_layoutType != Type::HORIZONTAL && _layoutType != Type::VERTICAL) {
        return current;
    }
    if (along) {
        // Left and up go towards the first child, right and down towards the last.
        const bool backwards = direction == FocusDirection::LEFT || direction == FocusDirection::UP;
        return backwards ? getPreviousFocusedWidget(direction, current) : getNextFocusedWidget(direction, current);
    }
    // A move across the axis leaves the layout; at the outer edge it does so only when a looping
    // ancestor runs along the move, otherwise focus stays.
    if (isLastWidgetInContainer(this, direction)) {
        if (isWidgetAncestorSupportLoopFocus(current, direction)) {
            return Widget::findNextFocusedWidget(direction, this);
        }
        return current;
    }
    return Widget::findNextFocusedWidget(direction, this);
}

}  // namespace ui
}  // namespace tovik
