/*
 * Implements the base UI widget on top of ProtectedNode: bright and highlight states drive
 * press-state hooks, sizes and positions are kept both absolutely and as fractions of the parent,
 * and touches from a one-by-one listener become hit tests, highlight changes, parent interception
 * and touch event callbacks. Size changes cascade through onSizeChanged to every widget child. A
 * static pointer records the focused widget, updated through onFocusChange when focus is
 * dispatched. Cloning builds an instance of the same kind, copies properties and layout
 * parameters, then clones widget children recursively.
 */
#include "tovik/ui/Widget.h"

#include "tovik/2d/SceneContext.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventFocus.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/RetainGuard.h"
#include "tovik/base/Touch.h"
#include "tovik/ui/Layout.h"

namespace tovik {
namespace ui {

// Shared by all widgets; a widget's destructor clears it when it points to that widget.
Widget* Widget::_focusedWidget = nullptr;

namespace {

// `value` over `extent` per axis; 0 on an axis whose extent is not positive.
Vec2 perAxis(const Size& value, const Size& extent) {
    // With value 50 by 100 and extent 200 by 0 this gives (0.25, 0), with no division by zero.
    return Vec2(extent.width > 0 ? value.width / extent.width : 0, extent.height > 0 ? value.height / extent.height : 0);
}

// A position as a fraction of the parent's size; zero unless both extents are positive.
Vec2 positionFraction(const Vec2& position, const Size& extent) {
    // Unlike perAxis, one non-positive extent zeroes both axes.
    if (extent.width <= 0 || extent.height <= 0) {
        return Vec2::ZERO;
    }
    return Vec2(position.x / extent.width, position.y / extent.height);
}

}  // namespace

Widget* Widget::create() {
    auto* widget = new Widget();
    // On failed init the widget is deleted rather than autoreleased, and the caller gets null.
    if (!widget->init()) {
        delete widget;
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

Widget::Widget() = default;

Widget::~Widget() {
    // Removes and releases the touch listener, whose callbacks capture this.
    setTouchEnabled(false);
    if (_focusedWidget == this) {
        _focusedWidget = nullptr;
    }
}

bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    // setBright runs the normal press-state hook, so the renderers are set up first.
    initRenderer();
    setBright(true);
    // The default focus handler routes to onFocusChange; callers can replace it.
    onFocusChanged = [this](Widget* lost, Widget* gained) { onFocusChange(lost, gained); };
    onNextFocusedWidget = nullptr;
    // Anchor at the centre; ignoring content adaptation makes the shown size follow the virtual
    // renderer size.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// ---- State ----

void Widget::setBright(bool bright) {
    _bright = bright;
    // Resetting the style to NONE first gets setBrightStyle past its no-change check, so the
    // normal hook runs even when the style was already NORMAL.
    if (_bright) {
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    // Repeated styles are dropped, so each hook runs once per change; styles other than NORMAL and
    // HIGHLIGHT run no hook.
    if (_brightStyle == style) {
        return;
    }
    _brightStyle = style;
    switch (_brightStyle) {
        case BrightStyle::NORMAL:
            onPressStateChangedToNormal();
            break;
        case BrightStyle::HIGHLIGHT:
            onPressStateChangedToPressed();
            break;
        default:
            break;
    }
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) {
        return;
    }
    _highlight = highlight;
    // A widget that is not bright keeps its disabled look whatever the highlight.
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    // Retained so the listener can be removed and released later, when touches are turned off or
    // the widget is destroyed.
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->retain();
        // Swallowing keeps a touch this widget claims from reaching listeners below it.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
        }
    } else if (_touchListener != nullptr) {
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setFlippedX(bool flippedX) {
    _flippedX = flippedX;
    updateFlippedX();
}

void Widget::setFlippedY(bool flippedY) {
    _flippedY = flippedY;
    updateFlippedY();
}

// ---- Size and position ----

void Widget::setContentSize(const Size& size) {
    // The requested size is stored as the custom size even when the shown size is the renderer's,
    // so ending adaptation restores it.
    ProtectedNode::setContentSize(size);
    _customSize = size;
    if (_ignoreSize) {
        ProtectedNode::setContentSize(getVirtualRendererSize());
    }
    if (_running) {
        // The fraction is taken against the widget parent or, failing that, any parent node; with
        // no parent it is zero.
        Node* parent = getWidgetParent();
        if (parent == nullptr) {
            parent = _parent;
        }
        _sizePercent = parent != nullptr ? perAxis(_customSize, parent->getContentSize()) : Vec2::ZERO;
    }
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    // Without a running parent the target is the old custom size; the percentage is only stored
    // until the next updateSizeAndPosition.
    Size target = _customSize;
    if (_running) {
        Node* parent = getWidgetParent();
        if (parent == nullptr) {
            parent = _parent;
        }
        if (parent != nullptr) {
            const Size& parentSize = parent->getContentSize();
            // With a parent of 300 by 200 and percent (0.5, 0.25) the target is 150 by 50.
            target = Size(parentSize.width * percent.x, parentSize.height * percent.y);
        }
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : target);
    // Set after setContentSize, which stores its own argument as the custom size, so the target
    // replaces the renderer size stored on the ignored path.
    _customSize = target;
    onSizeChanged();
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize == ignore) {
        return;
    }
    _ignoreSize = ignore;
    ProtectedNode::setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::setPosition(const Vec2& position) {
    // The fraction is refreshed only while running under a widget parent; otherwise the old
    // percentage stays.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            _positionPercent = positionFraction(position, parent->getContentSize());
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent) {
    _positionPercent = percent;
    // Not running, the percentage is only stored; onEnter applies it through updateSizeAndPosition
    // when positioning is PERCENT.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

void Widget::updateSizeAndPosition() {
    if (_parent != nullptr) {
        updateSizeAndPosition(_parent->getContentSize());
    }
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    switch (_sizeType) {
        // ABSOLUTE keeps the custom size and recomputes its fraction of the parent; PERCENT
        // derives the size from the stored fraction.
        case SizeType::ABSOLUTE:
            setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
            _sizePercent = perAxis(_customSize, parentSize);
            break;
        case SizeType::PERCENT: {
            const Size target(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
            setContentSize(_ignoreSize ? getVirtualRendererSize() : target);
            _customSize = target;
            break;
        }
    }
    // Children are updated against the new size before this widget's own position is settled.
    onSizeChanged();

    Vec2 position = getPosition();
    switch (_positionType) {
        case PositionType::ABSOLUTE:
            // With position (50, 20) and parent 200 by 100 the stored fraction becomes (0.25,
            // 0.2).
            _positionPercent = positionFraction(position, parentSize);
            break;
        case PositionType::PERCENT:
            position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
            break;
    }
    setPosition(position);
}

void Widget::onSizeChanged() {
    // By index, each child kept alive: a child's size change may reach back into this list.
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            RetainGuard keep(widget);
            widget->updateSizeAndPosition(_contentSize);
        }
    }
}

// Boundaries come from position, anchor and unscaled content size: position x 100, anchor 0.5 and
// width 40 give left 80 and right 120.
float Widget::getLeftBoundary() const { return getPosition().x - getAnchorPoint().x * _contentSize.width; }

float Widget::getBottomBoundary() const { return getPosition().y - getAnchorPoint().y * _contentSize.height; }

float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }

float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

// ---- Life ----

void Widget::onEnter() {
    // Size and position are refreshed from the parent before the node starts running.
    updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Renderers are adapted on each visit just before drawing; a hidden widget skips both.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// ---- Touches ----

bool Widget::isAncestorsEnabled() {
    // Walks widget ancestors only, stepping over non-widget nodes.
    for (Widget* ancestor = getAncensterWidget(this); ancestor != nullptr; ancestor = getAncensterWidget(ancestor)) {
        if (!ancestor->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool Widget::isAncestorsVisible(Node* node) {
    // Unlike the enabled check, every ancestor node's visibility counts, widget or not.
    for (Node* ancestor = node->getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) {
            return false;
        }
    }
    return true;
}

bool Widget::hitTest(const Vec2& point) {
    // The point is mapped into node space and tested against the unscaled content rectangle from
    // the local origin.
    const Vec2 local = convertToNodeSpace(point);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& point) {
    _affectByClipping = false;
    Layout* clippingParent = nullptr;
    // Only the nearest clipping layout is tested here; the recursion on it covers clipping layouts
    // further up.
    for (Widget* parent = getWidgetParent(); parent != nullptr; parent = parent->getWidgetParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout != nullptr && layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
    }
    if (clippingParent == nullptr) {
        return true;
    }
    _affectByClipping = true;
    if (!clippingParent->hitTest(point)) {
        return false;
    }
    return clippingParent->isClippingParentContainsPoint(point);
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/) {
    // Keeps the widget alive across the hooks and callbacks below, which may remove it.
    RetainGuard keep(this);
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible(this)) {
        _touchBeganPosition = touch->getLocation();
        if (hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition)) {
            _hitted = true;
        }
    }
    if (!_hitted) {
        return false;
    }
    // Highlights first, then lets ancestors intercept, then sends BEGAN.
    setHighlighted(true);
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/) {
    RetainGuard keep(this);
    _touchMovePosition = touch->getLocation();
    // Highlight follows whether the touch is still over the widget, which decides at the end
    // between release and cancel.
    setHighlighted(hitTest(_touchMovePosition));
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    }
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/) {
    RetainGuard keep(this);
    _touchEndPosition = touch->getLocation();
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
    }
    // Read before the highlight is cleared: ending over the widget sends ENDED, ending outside
    // sends CANCELED.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    RetainGuard keep(this);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (Widget* parent = getWidgetParent()) {
        // The base widget only forwards interception up the widget chain, keeping the touched
        // widget as sender.
        parent->interceptTouchEvent(type, sender, touch);
    }
}

void Widget::addTouchEventListener(Ref* target, SEL_TouchEvent selector) {
    _touchEventListener = target;
    _touchEventSelector = selector;
}

void Widget::sendTouchEvent(TouchEventType type) {
    // A callback may remove the widget, or drop the last reference to it.
    RetainGuard keep(this);
    // Both the callback and the target-selector pair get the event, callback first.
    if (_touchEventCallback) {
        _touchEventCallback(this, type);
    }
    if (_touchEventListener != nullptr && _touchEventSelector != nullptr) {
        (_touchEventListener->*_touchEventSelector)(this, type);
    }
}

void Widget::pushDownEvent() { sendTouchEvent(TouchEventType::BEGAN); }

void Widget::moveEvent() { sendTouchEvent(TouchEventType::MOVED); }

void Widget::releaseUpEvent() { sendTouchEvent(TouchEventType::ENDED); }

void Widget::cancelUpEvent() { sendTouchEvent(TouchEventType::CANCELED); }

// ---- Layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    // A null parameter is ignored and the current kind stays.
    if (parameter == nullptr) {
        return;
    }
    // Parameters are stored by layout kind, and the kind of the one last set becomes the one
    // getLayoutParameter returns.
    _layoutParameterDictionary.insert(static_cast<int>(parameter->getLayoutType()), parameter);
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    return _layoutParameterDictionary.at(static_cast<int>(_layoutParameterType));
}

// ---- Hierarchy ----

Widget* Widget::getWidgetParent() { return dynamic_cast<Widget*>(_parent); }

Widget* Widget::getAncensterWidget(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    // Returns the nearest widget above the node, stepping over non-widget parents.
    for (Node* parent = node->getParent(); parent != nullptr; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) {
            return widget;
        }
    }
    return nullptr;
}

// ---- Cloning ----

Widget* Widget::createCloneInstance() { return Widget::create(); }

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    // createCloneInstance picks the concrete kind; the state is copied before the widget children
    // are cloned.
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    const Vector<Node*>& children = model->getChildren();
    for (ptrdiff_t i = 0; i < children.size(); ++i) {
        if (auto* child = dynamic_cast<Widget*>(children.at(i))) {
            // Each child is cloned as clone does, recursing through its widget children;
            // non-widget children are not copied.
            Widget* copy = child->createCloneInstance();
            copy->copyProperties(child);
            copy->copyClonedWidgetChildren(child);
            addChild(copy);
        }
    }
}

void Widget::copyProperties(Widget* model) {
    if (model == nullptr) {
        return;
    }
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Set before setContentSize so the copy's shown size follows the model's adaptation mode.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // Restored after setContentSize, which stored the model's shown size as the custom size.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    // Percentages are copied first; setPosition overwrites the position fraction only while the
    // copy runs under a widget parent.
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    // Touch callbacks and targets are shared with the model, so the copy notifies the same
    // receivers.
    _touchEventCallback = model->_touchEventCallback;
    _touchEventListener = model->_touchEventListener;
    _touchEventSelector = model->_touchEventSelector;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;

    copySpecialProperties(model);

    for (auto& entry : model->_layoutParameterDictionary) {
        setLayoutParameter(entry.second->clone());
    }
    // The model's current kind stays current in the copy, whatever order the kinds came in.
    _layoutParameterType = model->_layoutParameterType;
    onSizeChanged();
}

// ---- Focus ----

void Widget::requestFocus() {
    if (this == _focusedWidget) {
        return;
    }
    dispatchFocusEvent(_focusedWidget, this);
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    if (widgetLostFocus != nullptr) {
        widgetLostFocus->setFocused(false);
    }
    if (widgetGetFocus != nullptr) {
        widgetGetFocus->setFocused(true);
        // Only gaining focus updates the shared pointer; losing focus alone leaves it.
        _focusedWidget = widgetGetFocus;
    }
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    // A loser that is not focused is replaced by the widget the shared pointer records.
    if (widgetLoseFocus != nullptr && !widgetLoseFocus->isFocused()) {
        widgetLoseFocus = _focusedWidget;
    }
    if (widgetGetFocus == widgetLoseFocus) {
        return;
    }
    // Each side's handler gets the same pair; with the default handler both calls set the two
    // focus flags and the shared pointer.
    if (widgetGetFocus != nullptr && widgetGetFocus->onFocusChanged) {
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus != nullptr && widgetLoseFocus->onFocusChanged) {
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    // Then an EventFocus carrying the pair goes through the scene context's dispatcher.
    SceneContext::get()->getEventDispatcher()->dispatchEvent(&event);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // A next-focus callback that returns a widget wins: focus moves to it with this widget as
    // loser, or the recorded focused widget if this one is not focused.
    if (onNextFocusedWidget && onNextFocusedWidget(direction) != nullptr) {
        Widget* next = onNextFocusedWidget(direction);
        dispatchFocusEvent(this, next);
        return next;
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    // When this widget is not focused and current is not a layout, current is returned as is.
    if (!isFocused() && currentLayout == nullptr) {
        return current;
    }
    // Otherwise a parent layout takes over the search, or current does when it is a layout.
    if (auto* parent = dynamic_cast<Layout*>(_parent)) {
        return parent->findNextFocusedWidget(direction, current);
    }
    if (currentLayout != nullptr) {
        return currentLayout->findNextFocusedWidget(direction, currentLayout);
    }
    return current;
}

}  // namespace ui
}  // namespace tovik
