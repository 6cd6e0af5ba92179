// Touch scripts as given with --touches: any text parses or is refused with a message, and what
// parses is played, in tick order, into the view's touch entry points and so through the touch
// slots and the event dispatcher to a listener, as the headless run plays it. Every finger still
// down at the end is cancelled, so no slot outlives the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Touch.h"
#include "tovik/platform/GLViewProtocol.h"
#include "tovik/platform/linux/TouchScript.h"

namespace {

using tovik::EventTouch;

// Each input plays at most this many entries.
constexpr size_t kMaxEntriesPlayed = 512;

class FrameOnlyView : public tovik::GLViewProtocol {
public:
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

FrameOnlyView* view() {
    static FrameOnlyView* made = [] {
        auto* v = new FrameOnlyView();
        v->setFrameSize(750, 1334);
        v->setDesignResolutionSize(640, 960, ResolutionPolicy::Fit);
        tovik::EventDispatcher* dispatcher = tovik::Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        auto* listener = tovik::EventListenerTouchAllAtOnce::create();
        auto check = [](const std::vector<tovik::Touch*>& touches, tovik::Event*) {
            for (tovik::Touch* touch : touches) {
                if (touch == nullptr) std::abort();
                (void)touch->getLocation();
                // A touch always names one of the slots.
                if (touch->getId() < 0 || touch->getId() >= tovik::EventTouch::MAX_TOUCHES) std::abort();
            }
        };
        listener->onTouchesBegan = check;
        listener->onTouchesMoved = check;
        listener->onTouchesEnded = check;
        listener->onTouchesCancelled = check;
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        return v;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tovik::TouchScript script;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, &error)) {
        if (error.empty() || !script.getEntries().empty()) std::abort();
        return 0;
    }
    // Entries come sorted by tick.
    const auto& entries = script.getEntries();
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].tick < entries[i - 1].tick || entries[i].tick == 0) std::abort();
    }

    FrameOnlyView* target = view();
    std::vector<intptr_t> fingers;
    const size_t played = entries.size() < kMaxEntriesPlayed ? entries.size() : kMaxEntriesPlayed;
    for (size_t i = 0; i < played; ++i) {
        const tovik::TouchScript::Entry& entry = entries[i];
        intptr_t id = entry.touch.identity;
        float x = entry.touch.x;
        float y = entry.touch.y;
        switch (entry.phase) {
            case EventTouch::EventCode::BEGAN: target->handleTouchesBegin(1, &id, &x, &y); break;
            case EventTouch::EventCode::MOVED: target->handleTouchesMove(1, &id, &x, &y); break;
            case EventTouch::EventCode::ENDED: target->handleTouchesEnd(1, &id, &x, &y); break;
            case EventTouch::EventCode::CANCELLED: target->handleTouchesCancel(1, &id, &x, &y); break;
        }
        fingers.push_back(id);
    }
    std::vector<float> zeros(fingers.size(), 0.0f);
    for (size_t i = 0; i < fingers.size(); ++i) target->handleTouchesCancel(1, &fingers[i], &zeros[i], &zeros[i]);
    // Playing the script by ticks reaches its end.
    if (!entries.empty()) script.deliver(entries.back().tick, nullptr);
    // What the dispatch autoreleased goes now, as at the end of a frame.
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
