#pragma once
// Receives touches one at a time. The began callback claims a touch by returning true; only
// claimed touches reach the moved, ended and cancelled callbacks. A swallowing listener keeps
// the touches it claims from every listener served after it.

#include <functional>
#include <string>
#include <vector>

#include "tovik/base/EventListener.h"

namespace tovik {

class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();
    ~EventListenerTouchOneByOne() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    // Available when the began callback is set: it decides which touches are claimed.
    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne() = default;
    bool init();

private:
    std::vector<Touch*> _claimedTouches;  // not retained
    bool _needSwallow = false;

    friend class EventDispatcher;
};

}  // namespace tovik
