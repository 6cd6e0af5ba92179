/*
 * Builds one-by-one touch listeners, which are available only when a began callback is set. A
 * clone copies the four callbacks, the claimed-touch list and the swallow flag, so the copy starts
 * out claiming the same touches as its source.
 */
#include "tovik/base/EventListenerTouchOneByOne.h"

namespace tovik {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__tk_touch_one_by_one";

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    if (listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

bool EventListenerTouchOneByOne::init() {
    // The dispatcher calls the touch callbacks itself, so there is no forwarding callback.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() { return onTouchBegan != nullptr; }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* listener = new EventListenerTouchOneByOne();
    if (!listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    listener->onTouchBegan = onTouchBegan;
    listener->onTouchMoved = onTouchMoved;
    listener->onTouchEnded = onTouchEnded;
    listener->onTouchCancelled = onTouchCancelled;
    // The pointers are copied without retaining, as in the source, so the copy holds exactly the
    // touches the source had claimed.
    listener->_claimedTouches = _claimedTouches;
    listener->_needSwallow = _needSwallow;
    return listener;
}

}  // namespace tovik
