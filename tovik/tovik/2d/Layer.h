#pragma once
// A full-window node that can own the touch, keyboard and accelerometer listeners of an area of
// the screen.
//
// Each switch (setTouchEnabled, setKeyboardEnabled, setAccelerometerEnabled) registers one
// listener with the event dispatcher at scene-graph priority, bound to the layer's virtual
// handlers, so layers drawn above are served first. A touch listener is one-by-one (claiming
// and, by default, swallowing touches) or all-at-once, as the touch mode says. The listeners
// follow the node's life cycle: paused on onExit, resumed on onEnter, removed with the layer or
// when their switch is turned off. The layer keeps one reference to each listener it made.

#include <string>
#include <vector>

#include "tovik/2d/Node.h"
#include "tovik/base/EventKeyboard.h"
#include "tovik/base/Touch.h"

namespace tovik {

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;

class Layer : public Node {
public:
    // Null (and deleted) when init fails.
    static Layer* create();

    // The content size becomes the director's window size.
    bool init() override;
    // "<Layer | Tag = %d>".
    std::string getDescription() const override;

    // Nothing when unchanged. Turning it on registers a listener of the current touch mode;
    // turning it off removes it.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // The older handlers: nothing calls them; kept for subclasses written against them.
    virtual bool tkTouchBegan(Touch* touch, Event* event);
    virtual void tkTouchMoved(Touch* touch, Event* event);
    virtual void tkTouchEnded(Touch* touch, Event* event);
    virtual void tkTouchCancelled(Touch* touch, Event* event);
    virtual void tkTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void tkTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void tkTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void tkTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // One-by-one mode. Returning true claims the touch; the default claims every touch.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // All-at-once mode.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // The older accelerometer handler: nothing calls it.
    virtual void didAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    // Nothing: listeners are registered by setTouchEnabled.
    virtual void registerWithTouchDispatcher();

    // Nothing when unchanged; a registered touch listener is replaced by one of the new kind.
    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    // Given to a one-by-one listener. Nothing when unchanged; a registered touch listener is
    // replaced.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    // Also switches the device's accelerometer on or off.
    virtual void setAccelerometerEnabled(bool enabled);
    // Reaches the device only while the accelerometer is enabled and the layer is running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    // The older key handlers: nothing calls them.
    virtual void keyPressed(int keyCode);
    virtual void keyReleased(int keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    // The keypad switch is the keyboard switch.
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

    // The registered listeners, null when their switch is off.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener; }
    EventListenerAcceleration* getAccelerationListener() const { return _accelerationListener; }

protected:
    // Ignores the anchor point for its position and anchors at its centre, like a scene.
    Layer();
    ~Layer() override;

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventListenerAcceleration* _accelerationListener = nullptr;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;

private:
    // Unregisters the listener and drops the layer's reference to it; clears the pointer.
    template <typename Listener>
    void dropListener(Listener*& listener);
};

}  // namespace tovik
