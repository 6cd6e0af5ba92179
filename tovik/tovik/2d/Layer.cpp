/*
 * Turns the layer's input switches into event listeners whose callbacks forward to its virtual
 * handlers. Each setter builds a listener, keeps one reference to it, and registers it at
 * scene-graph priority when a dispatcher exists. Turning a switch off goes through dropListener,
 * which unregisters the listener, releases it and nulls the pointer. Changing the touch mode or
 * swallowing rebuilds the touch listener by switching touches off and on.
 */
#include "tovik/2d/Layer.h"

#include <cstdio>
#include <new>

#include "tovik/2d/SceneContext.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerAcceleration.h"
#include "tovik/base/EventListenerKeyboard.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/platform/Device.h"

namespace tovik {

Layer::Layer() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() {
    // The node's destructor unregisters every listener of this node; only our references go here.
    for (EventListener* listener : {_touchListener, static_cast<EventListener*>(_keyboardListener),
                                    static_cast<EventListener*>(_accelerationListener)}) {
        // A switch that was never turned on leaves its pointer null, so only listeners this layer
        // created and retained are released.
        if (listener != nullptr) {
            listener->release();
        }
    }
}

// A failed init deletes the layer instead of autoreleasing it, so callers get null and never a
// half-built node.
Layer* Layer::create() {
    auto* layer = new (std::nothrow) Layer();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool Layer::init() {
    // The window size is read once, at init; nothing here follows later changes of it.
    setContentSize(SceneContext::get()->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    // 48 bytes hold the fixed text plus any int tag, which is at most eleven characters with its
    // sign.
    char text[48];
    std::snprintf(text, sizeof(text), "<Layer | Tag = %d>", _tag);
    return text;
}

// Takes the pointer by reference for any of the three listener kinds, so clearing it here clears
// the layer's own field.
template <typename Listener>
void Layer::dropListener(Listener*& listener) {
    if (listener == nullptr) {
        return;
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListener(listener);
    }
    listener->release();
    listener = nullptr;
}

// ---- Touch ----

void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled) {
        dropListener(_touchListener);
        return;
    }
    if (_touchListener != nullptr) {
        return;
    }
    // The mode is read only when the listener is built, which is why setTouchMode rebuilds it.
    if (_touchMode == Touch::DispatchMode::ONE_BY_ONE) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Swallowing is fixed into the listener when it is created, which is why
        // setSwallowsTouches rebuilds it.
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener = listener;
    } else {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = listener;
    }
    // This is the layer's own reference, matched by the release in dropListener or in the
    // destructor.
    _touchListener->retain();
    // Without a dispatcher the listener is built and held but not registered, so no touches reach
    // the handlers.
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    }
}

void Layer::setTouchMode(Touch::DispatchMode mode) {
    if (_touchMode == mode) {
        return;
    }
    _touchMode = mode;
    // Off then on drops the old listener and builds one of the new mode. While touches are off,
    // only the field changes, and the next enabling uses it.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) {
        return;
    }
    _swallowsTouches = swallowsTouches;
    // Off must come first: enabling while already enabled returns at once and would keep the old
    // listener.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::onTouchBegan(Touch*, Event*) { return true; }
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

bool Layer::tkTouchBegan(Touch*, Event*) { return false; }
void Layer::tkTouchMoved(Touch*, Event*) {}
void Layer::tkTouchEnded(Touch*, Event*) {}
void Layer::tkTouchCancelled(Touch*, Event*) {}
void Layer::tkTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::tkTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::tkTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::tkTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void Layer::registerWithTouchDispatcher() {}

// ---- Accelerometer ----

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The device sensor follows the flag even without a dispatcher, and it is switched before the
    // listener is rebuilt.
    Device::setAccelerometerEnabled(enabled);
    // Dropped on either change: this does nothing when enabling from off, and it unregisters the
    // listener when disabling.
    dropListener(_accelerationListener);
    if (enabled) {
        _accelerationListener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
        _accelerationListener->retain();
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
        }
    }
}

void Layer::setAccelerometerInterval(double interval) {
    // Outside these conditions the interval is discarded, not stored, so it must be set again
    // after enabling or once the layer runs.
    if (_accelerometerEnabled && _running) {
        Device::setAccelerometerInterval(interval);
    }
}

void Layer::didAccelerate(Acceleration*) {}
void Layer::onAcceleration(Acceleration*, Event*) {}

// ---- Keyboard ----

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) {
        return;
    }
    _keyboardEnabled = enabled;
    // As with the accelerometer, any held listener goes first, so enabling never registers a
    // second one.
    dropListener(_keyboardListener);
    if (enabled) {
        _keyboardListener = EventListenerKeyboard::create();
        _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode keyCode, Event* event) {
            onKeyPressed(keyCode, event);
        };
        _keyboardListener->onKeyReleased = [this](EventKeyboard::KeyCode keyCode, Event* event) {
            onKeyReleased(keyCode, event);
        };
        _keyboardListener->retain();
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);
        }
    }
}

void Layer::keyPressed(int) {}
void Layer::keyReleased(int) {}
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}
void Layer::keyBackClicked() {}
void Layer::keyMenuClicked() {}

}  // namespace tovik
