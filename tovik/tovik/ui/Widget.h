#pragma once
// The base of the widget module: a protected node that knows its size and position either in
// points or as a fraction of its parent, takes touches through a swallowing one-by-one listener
// with press highlighting and touch-event callbacks, carries layout parameters for the layout
// managers, takes part in directional focus moves, and clones itself with its widget children.

#include <functional>
#include <string>

#include "tovik/2d/ProtectedNode.h"
#include "tovik/base/Map.h"
#include "tovik/ui/LayoutParameter.h"
#include "tovik/ui/LayoutParameterProtocol.h"

namespace tovik {

class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class PositionType { ABSOLUTE = 0, PERCENT = 1 };
    enum class SizeType { ABSOLUTE = 0, PERCENT = 1 };
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };

    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using SEL_TouchEvent = void (Ref::*)(Ref*, TouchEventType);
    using FocusChangedCallback = std::function<void(Widget*, Widget*)>;
    using NextFocusCallback = std::function<Widget*(FocusDirection)>;

    // Null when init fails. Autoreleased.
    static Widget* create();
    Widget();
    ~Widget() override;

    bool init() override;
    std::string getDescription() const override { return "Widget"; }

    // ---- State ----
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    bool isHighlighted() const { return _highlight; }
    void setHighlighted(bool highlight);
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    // ---- Size and position ----
    void setContentSize(const Size& size) override;
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    const Size& getCustomSize() const { return _customSize; }
    virtual Size getLayoutSize() { return _contentSize; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    using ProtectedNode::setPosition;
    void setPosition(const Vec2& position) override;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }
    // Size and position from the parent's size, by their types.
    void updateSizeAndPosition(const Size& parentSize);
    void updateSizeAndPosition();

    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // ---- Touches ----
    // The point, in world coordinates, lies on the widget's rectangle (edges included).
    virtual bool hitTest(const Vec2& point);
    // False when the point lies outside a clipping layout that encloses the widget.
    bool isClippingParentContainsPoint(const Vec2& point);
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Passed up the widget chain: a container that scrolls would answer it.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    // The target is not retained.
    void addTouchEventListener(Ref* target, SEL_TouchEvent selector);
    void addTouchEventListener(const TouchCallback& callback) { _touchEventCallback = callback; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    bool isAffectByClipping() const { return _affectByClipping; }
    EventListenerTouchOneByOne* getTouchListener() const { return _touchListener; }

    // ---- Layout parameters ----
    // Kept by kind; the last one set is current. Null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // ---- Hierarchy ----
    Widget* getWidgetParent();
    // The nearest ancestor of `node` that is a widget, or null.
    static Widget* getAncensterWidget(Node* node);

    // ---- Cloning ----
    Widget* clone();
    void copyProperties(Widget* model);

    // ---- Focus ----
    bool isFocused() const { return _focused; }
    void setFocused(bool focused) { _focused = focused; }
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    // Gives this widget the focus, taking it from the widget that has it.
    void requestFocus();
    static Widget* getCurrentFocusedWidget() { return _focusedWidget; }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    FocusChangedCallback onFocusChanged;
    NextFocusCallback onNextFocusedWidget;

    // ---- Life ----
    void onEnter() override;
    void onExit() override;
    using ProtectedNode::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void updateFlippedX() {}
    virtual void updateFlippedY() {}
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    bool isAncestorsEnabled();
    bool isAncestorsVisible(Node* node);
    void sendTouchEvent(TouchEventType type);

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    Map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    Ref* _touchEventListener = nullptr;  // not retained
    SEL_TouchEvent _touchEventSelector = nullptr;
    TouchCallback _touchEventCallback;

    static Widget* _focusedWidget;
};

}  // namespace ui
}  // namespace tovik
