#pragma once
// Shared pieces of the node tests: a node that records its draws and life-cycle calls into a
// log, and a fixture that ends the director after a test that ran a scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovik/2d/Node.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/PoolManager.h"

namespace tovik {

using Log = std::vector<std::string>;

// Logs "<name>" for each draw, "<name>.<call>" for each life-cycle call, and keeps the flags of
// its last draw.
class RecordingNode : public Node {
public:
    static RecordingNode* create(const std::string& name, Log* log) {
        auto* node = new RecordingNode(log);
        node->setName(name);
        node->autorelease();
        return node;
    }

    using Node::draw;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        ++drawCount;
        lastRenderer = renderer;
        lastTransform = transform;
        lastFlags = flags;
        if (logDraws) {
            _log->push_back(getName());
        }
        if (onDraw) {
            onDraw();
        }
    }
    void onEnter() override {
        record("onEnter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("onEnterTransitionDidFinish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("onExitTransitionDidStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        record("onExit");
        Node::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Node::cleanup();
    }
    void update(float) override { record("update"); }
    void tick(float) { record("tick"); }

    bool logDraws = true;
    bool logLifeCycle = true;
    int drawCount = 0;
    uint32_t lastFlags = 0;
    Renderer* lastRenderer = nullptr;
    Mat4 lastTransform;
    std::function<void()> onDraw;

private:
    explicit RecordingNode(Log* log) : _log(log) {}
    void record(const char* call) {
        if (logLifeCycle) {
            _log->push_back(getName() + "." + call);
        }
    }
    Log* _log;
};

// Every node a test makes is autoreleased and goes when the pool is cleared at the end.
class NodeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The director holds the running scene; purging it lets the scene go before its log.
        Director* director = Director::getInstance();
        if (director->getRunningScene() != nullptr) {
            director->end();
            director->mainLoop();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    RecordingNode* make(const std::string& name) { return RecordingNode::create(name, &log); }

    // A visit of the whole tree from the root, as the director runs it each frame.
    static void visitTree(Node* root) { root->visit(nullptr, Mat4::IDENTITY, 0); }

    Log log;
};

}  // namespace tovik
