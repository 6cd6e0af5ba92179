#pragma once
// Shared pieces of the action tests: an interval action that logs what it is asked to do, and a
// fixture with a running root node and a frame step through the director's action manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/ActionManager.h"
#include "tovik/2d/Node.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"

namespace tovik {

using ActionLog = std::vector<std::string>;

// Logs "<name>.start", "<name>.update(<t>)" (t with two decimals), "<name>.step" and
// "<name>.stop"; optional hooks run inside step and stop. Counts the live instances so tests
// can see exactly when one is destroyed.
class RecordingAction : public ActionInterval {
public:
    static RecordingAction* create(const std::string& name, float duration, ActionLog* log) {
        auto* action = new RecordingAction(name, log);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        record("start");
    }
    void step(float dt) override {
        record("step");
        ActionInterval::step(dt);
        if (onStep) {
            onStep();
        }
        // Reads a member after the hook: a hook that freed this action shows under ASan.
        lastStepTarget = _target;
    }
    void update(float time) override {
        char text[32];
        std::snprintf(text, sizeof(text), "update(%.2f)", time);
        record(text);
        lastUpdate = time;
    }
    void stop() override {
        record("stop");
        if (onStop) {
            onStop();
        }
        ActionInterval::stop();
    }

    RecordingAction* clone() const override { return create(_name, _duration, _log); }
    RecordingAction* reverse() const override { return create(_name + "'", _duration, _log); }

    std::function<void()> onStep;
    std::function<void()> onStop;
    float lastUpdate = -1;
    Node* lastStepTarget = nullptr;

    static inline int liveCount = 0;

protected:
    RecordingAction(const std::string& name, ActionLog* log) : _name(name), _log(log) { ++liveCount; }
    ~RecordingAction() override { --liveCount; }

private:
    void record(const std::string& what) {
        if (_log != nullptr) {
            _log->push_back(_name + "." + what);
        }
    }
    std::string _name;
    ActionLog* _log;
};

// A plain node to run actions on.
class PlainNode : public Node {
public:
    static PlainNode* create() {
        auto* node = new PlainNode();
        node->autorelease();
        return node;
    }
};

// A running root; everything a test makes is autoreleased and goes at the pool clear in
// TearDown, after the root has left the scene and dropped its actions.
class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = PlainNode::create();
        root->retain();
        root->onEnter();
    }
    void TearDown() override {
        root->onExit();
        root->cleanup();
        root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(RecordingAction::liveCount, 0);
    }

    // A running child of the root.
    PlainNode* makeNode() {
        PlainNode* node = PlainNode::create();
        root->addChild(node);
        return node;
    }

    static ActionManager* manager() { return Director::getInstance()->getActionManager(); }
    // One frame of the action manager.
    static void frame(float dt = 1.0f / 60) { manager()->update(dt); }

    PlainNode* root = nullptr;
    ActionLog log;
};

}  // namespace tovik
