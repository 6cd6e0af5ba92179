// Scenes and layers: their placement in the window, and the listeners a layer's switches
// register.
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "tovik/2d/Layer.h"
#include "tovik/2d/Scene.h"
#include "tovik/base/EventAcceleration.h"
#include "tovik/base/EventKeyboard.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/Touch.h"
#include "tovik/platform/linux/TKAccelerometerDispatcher.h"

namespace tovik {
namespace {

// Logs "<name>.<handler>" for each handler the listeners call; claims touches when `claims`.
class RecordingLayer : public Layer {
public:
    // The constructor is private, so this is the only way to make one. It runs init before the
    // layer is handed out and leaves it autoreleased to the current pool.
    static RecordingLayer* create(const std::string& name, Log* log) {
        auto* layer = new RecordingLayer(name, log);
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch*, Event*) override {
        record("began");
        // This answers a one-by-one listener's question of whether this layer claims the touch.
        // Every layer here claims by default, so a one-by-one tap logs both began and ended.
        return claims;
    }
    void onTouchEnded(Touch*, Event*) override { record("ended"); }
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override {
        // The count comes from the touches passed in. tap() always sends one touch, so an
        // all-at-once tap logs "touchesBegan1" and nothing for its end, since no onTouchesEnded is
        // overridden.
        record("touchesBegan" + std::to_string(touches.size()));
    }
    void onKeyPressed(EventKeyboard::KeyCode, Event*) override { record("keyPressed"); }
    void onKeyReleased(EventKeyboard::KeyCode, Event*) override { record("keyReleased"); }
    void onAcceleration(Acceleration* acceleration, Event*) override {
        // x is truncated to an int, so the reading with x = 3 logs "acceleration3".
        record("acceleration" + std::to_string(static_cast<int>(acceleration->x)));
    }
    bool claims = true;

private:
    RecordingLayer(const std::string& name, Log* log) : _name(name), _log(log) {}
    // Every layer writes to the fixture's one log, so entries from several layers appear in the
    // order the dispatcher called them.
    void record(const std::string& call) { _log->push_back(_name + "." + call); }
    std::string _name;
    Log* _log;
};

class SceneLayerTest : public NodeTest {
protected:
    void SetUp() override {
        Director* director = Director::getInstance();
        // 320 by 480 is the content size the first test expects of both a scene and a plain layer.
        director->setWinSizeFromView(Size(320, 480));
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        // This is touch id 0 at (10, 10). The same Touch object is reused by every tap.
        touch.setTouchInfo(0, 10, 10);
    }

    // A running scene, as the director's next frame would make it.
    Scene* runScene() {
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->setNextScene();
        return scene;
    }
    RecordingLayer* layer(const std::string& name) { return RecordingLayer::create(name, &log); }

    // One touch that begins and ends; what the listeners logged.
    Log tap() {
        // The log is cleared first, so the copy returned holds only this tap's entries.
        log.clear();
        // BEGAN goes first, because a one-by-one listener hears the ending only for a touch it
        // claimed when it began.
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.setTouches({&touch});
            dispatcher->dispatchEvent(&event);
        }
        return log;
    }

    EventDispatcher* dispatcher = nullptr;
    Touch touch;
};

TEST_F(SceneLayerTest, ScenesAndLayersFillTheWindowFromTheOrigin) {
    Scene* scene = Scene::create();
    Layer* plain = Layer::create();
    for (Node* node : {static_cast<Node*>(scene), static_cast<Node*>(plain)}) {
        EXPECT_TRUE(node->getContentSize().equals(Size(320, 480)));
        EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
        // Position (0, 0) is the bottom-left corner, whatever the anchor.
        const Rect box = node->getBoundingBox();
        EXPECT_FLOAT_EQ(box.origin.x, 0);
        EXPECT_FLOAT_EQ(box.origin.y, 0);
    }
    scene->setTag(7);
    plain->setTag(8);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 7>");
    EXPECT_EQ(plain->getDescription(), "<Layer | Tag = 8>");
}

TEST_F(SceneLayerTest, GetSceneFindsTheSceneAtAnyDepth) {
    Scene* scene = Scene::create();
    Node* child = make("child");
    Node* grandChild = make("grandChild");
    scene->addChild(child);
    child->addChild(grandChild);
    EXPECT_EQ(scene->getScene(), scene);
    EXPECT_EQ(child->getScene(), scene);
    EXPECT_EQ(grandChild->getScene(), scene);
    // A node with no scene above it gets nullptr, not some other ancestor.
    EXPECT_EQ(make("loose")->getScene(), nullptr);
}

TEST_F(SceneLayerTest, TouchModeDecidesTheListenerKind) {
    Scene* scene = runScene();
    RecordingLayer* top = layer("top");
    scene->addChild(top);

    top->setTouchEnabled(true);
    EventListener* first = top->getTouchListener();
    // Enabling again must return the very same listener pointer, not register a second one.
    top->setTouchEnabled(true);
    EXPECT_EQ(top->getTouchListener(), first) << "enabling twice keeps one listener";
    EXPECT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(first), nullptr) << "all at once by default";
    EXPECT_EQ(tap(), Log{"top.touchesBegan1"});

    // With touch on, changing the mode swaps the listener at once. The tap at 131 logs only the
    // one-by-one pair, so the all-at-once listener is gone.
    top->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_NE(dynamic_cast<EventListenerTouchOneByOne*>(top->getTouchListener()), nullptr);
    EXPECT_EQ(tap(), (Log{"top.began", "top.ended"})) << "only the new listener hears";

    top->setTouchEnabled(false);
    EXPECT_EQ(top->getTouchListener(), nullptr);
    EXPECT_TRUE(tap().empty());
    // This mode is only applied by the setTouchEnabled(true) at 138, which is why that tap logs
    // touchesBegan again.
    top->setTouchMode(Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_EQ(top->getTouchListener(), nullptr) << "with touch off the mode is only stored";
    top->setTouchEnabled(true);
    EXPECT_EQ(tap(), Log{"top.touchesBegan1"});
}

TEST_F(SceneLayerTest, OneByOneLayerClaimsAndSwallowsEveryTouchByDefault) {
    Scene* scene = runScene();
    RecordingLayer* below = layer("below");
    below->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    // below gives up swallowing, so only above's setting decides whether below hears a tap. above
    // was added later, so it hears first.
    below->setSwallowsTouches(false);
    below->setTouchEnabled(true);
    scene->addChild(below);
    // The base onTouchBegan claims the touch, so while above swallows, below's listener never
    // hears the tap.
    Layer* above = Layer::create();  // the default onTouchBegan
    above->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    above->setTouchEnabled(true);
    scene->addChild(above);
    EXPECT_TRUE(above->isSwallowsTouches());
    EXPECT_TRUE(tap().empty()) << "the layer drawn above claims the touch and hides it";

    above->setSwallowsTouches(false);
    EXPECT_EQ(tap(), (Log{"below.began", "below.ended"}));

    above->setSwallowsTouches(true);
    // With cleanup false, the listener stays with the layer, so adding it back at 162 brings back
    // the swallowing.
    above->removeFromParentAndCleanup(false);
    EXPECT_EQ(tap(), (Log{"below.began", "below.ended"})) << "a layer that left the scene hears nothing";
    scene->addChild(above);
    EXPECT_TRUE(tap().empty()) << "entering again resumes its listener";
}

TEST_F(SceneLayerTest, KeyboardAndAccelerometerSwitches) {
    Scene* scene = runScene();
    RecordingLayer* keys = layer("keys");
    scene->addChild(keys);
    TKAccelerometerDispatcher* device = TKAccelerometerDispatcher::sharedAccelerometerDispather();

    keys->setKeypadEnabled(true);
    EXPECT_TRUE(keys->isKeyboardEnabled());
    // KEY_NONE is enough because the layer logs any key code alike.
    EventKeyboard press(EventKeyboard::KeyCode::KEY_NONE, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_NONE, false);
    log.clear();
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);
    EXPECT_EQ(log, (Log{"keys.keyPressed", "keys.keyReleased"}));
    keys->setKeyboardEnabled(false);
    EXPECT_FALSE(keys->isKeypadEnabled());
    EXPECT_EQ(keys->getKeyboardListener(), nullptr);

    keys->setAccelerometerEnabled(true);
    EXPECT_TRUE(device->isAccelerometerEnabled()) << "the device's accelerometer follows the switch";
    Acceleration reading;
    reading.x = 3;
    EventAcceleration sample(reading);
    log.clear();
    dispatcher->dispatchEvent(&sample);
    // The key press is sent after the keyboard was switched off, to show that only the
    // acceleration sample is still heard.
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(log, Log{"keys.acceleration3"}) << "the keyboard listener is gone";

    // The device interval is reset first, so the 0.5 read at 196 can only have come from the
    // layer.
    device->setAccelerometerInterval(0);
    keys->setAccelerometerInterval(0.5);
    EXPECT_EQ(device->getAccelerometerInterval(), 0.5);
    // onExit is called directly, without removing the layer. The onEnter at 200 brings it back, so
    // the switch-off at 202 acts on a running layer.
    keys->onExit();
    keys->setAccelerometerInterval(0.25);
    EXPECT_EQ(device->getAccelerometerInterval(), 0.5) << "not while the layer is off the screen";
    keys->onEnter();

    keys->setAccelerometerEnabled(false);
    EXPECT_FALSE(device->isAccelerometerEnabled());
    EXPECT_EQ(keys->getAccelerationListener(), nullptr);
    log.clear();
    dispatcher->dispatchEvent(&sample);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace tovik
