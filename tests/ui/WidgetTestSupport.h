#pragma once
// Shared pieces of the widget tests: the GL context of the 2d tests (for the window's size and
// drawing), a running scene to hold widgets, and touches sent through the director's event
// dispatcher at points of the 64 x 64 window (y up).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/SpriteTestSupport.h"
#include "tovik/2d/Scene.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/Touch.h"
#include "tovik/ui/Widget.h"

namespace tovik {
namespace testing {

class WidgetTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
        run(scene);
    }
    void TearDown() override {
        // The next scene takes over; this one leaves the stage and is cleaned up.
        run(Scene::create());
        SpriteTest::TearDown();
    }

    static void run(Scene* next) {
        Director* director = Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(next);
        } else {
            director->replaceScene(next);
        }
        director->setNextScene();
    }

    // One finger at (x, y) in window points, y up.
    void touchAt(EventTouch::EventCode code, float x, float y) {
        touch.setTouchInfo(0, x, static_cast<float>(kSceneSize) - y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({&touch});
        dispatcher->dispatchEvent(&event);
    }
    void tap(float x, float y) {
        touchAt(EventTouch::EventCode::BEGAN, x, y);
        touchAt(EventTouch::EventCode::ENDED, x, y);
    }

    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    Touch touch;
};

// The touch events a widget reports, as the letters B(egan), M(oved), E(nded), C(anceled).
inline void recordTouches(ui::Widget* widget, std::string* events) {
    widget->addTouchEventListener([events](Ref*, ui::Widget::TouchEventType type) {
        *events += "BMEC"[static_cast<int>(type)];
    });
}

}  // namespace testing
}  // namespace tovik
