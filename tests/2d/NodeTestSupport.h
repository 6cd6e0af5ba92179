#pragma once
// Shared pieces of the node tests: a node that records its draws and life-cycle calls into a
// log, and a fixture that ends the director after a test that ran a scene.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tovik/2d/Node.h"
#include "tovik/2d/ProtectedNode.h"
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
        if (beforeOwnEnter) {
            beforeOwnEnter();
        }
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("onEnterTransitionDidFinish");
        Node::onEnterTransitionDidFinish();
        // Work of the node's own after the base call, as a kind's override does: it reads the
        // node after whatever the callbacks did.
        ++transitionsFinished;
    }
    void onExitTransitionDidStart() override {
        record("onExitTransitionDidStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        record("onExit");
        if (beforeOwnExit) {
            beforeOwnExit();
        }
        Node::onExit();
    }
    void cleanup() override {
        record("cleanup");
        if (onCleanup) {
            onCleanup();
        }
        Node::cleanup();
    }
    void update(float) override { record("update"); }
    bool transitionFinished() const { return _isTransitionFinished; }
    void tick(float) { record("tick"); }

    bool logDraws = true;
    bool logLifeCycle = true;
    int drawCount = 0;
    int transitionsFinished = 0;
    uint32_t lastFlags = 0;
    Renderer* lastRenderer = nullptr;
    Mat4 lastTransform;
    std::function<void()> onDraw;
    // Run by onEnter before the node's own entering (and its on-enter callback), as an override
    // may do its work first.
    std::function<void()> beforeOwnEnter;
    // Run by onExit before the node's own leaving (and its on-exit callback).
    std::function<void()> beforeOwnExit;
    // Run by cleanup before the node's own, as the other life-cycle calls run their callbacks.
    std::function<void()> onCleanup;

private:
    explicit RecordingNode(Log* log) : _log(log) {}
    void record(const char* call) {
        if (logLifeCycle) {
            _log->push_back(getName() + "." + call);
        }
    }
    Log* _log;
};

// The protected children of a protected node, read through a pointer to the member (the list has
// no getter).
struct ProtectedChildren : ProtectedNode {
    static const Vector<Node*>& of(const ProtectedNode* node) { return node->*(&ProtectedChildren::_protectedChildren); }
};

// The node is in a list of its parent's (its children, or a protected node's protected children)
// or has no parent, and runs exactly when it is in the tree of `sceneRoot` and that runs.
inline void expectPlacedInItsTree(const Node* node, const Node* sceneRoot) {
    SCOPED_TRACE(node->getName());
    const Node* parent = node->getParent();
    if (parent != nullptr) {
        const auto* protectedParent = dynamic_cast<const ProtectedNode*>(parent);
        EXPECT_TRUE(parent->getChildren().contains(const_cast<Node*>(node)) ||
                    (protectedParent != nullptr &&
                     ProtectedChildren::of(protectedParent).contains(const_cast<Node*>(node))))
            << "its parent doesn't list it";
    }
    const Node* root = node;
    while (root->getParent() != nullptr) root = root->getParent();
    EXPECT_EQ(node->isRunning(), root == sceneRoot && sceneRoot->isRunning());
}

// The node's onEnter and onExit calls in the log alternate, the first being the one its state at
// the start of the log called for, and the last leaves it in the state it is in. It hears that its
// transition finished at most once a stay (`heardAtStart`: it had heard so for the stay it was in
// when the log started).
inline void expectEntriesAndExitsAlternate(const Log& log, const Node* node, bool runningAtStart,
                                           bool heardAtStart = false) {
    SCOPED_TRACE(node->getName());
    bool running = runningAtStart;
    bool heard = runningAtStart && heardAtStart;
    for (const std::string& entry : log) {
        if (entry == node->getName() + ".onEnter") {
            EXPECT_FALSE(running) << "entered twice";
            running = true;
            heard = false;
        } else if (entry == node->getName() + ".onExit") {
            EXPECT_TRUE(running) << "left twice";
            running = false;
        } else if (entry == node->getName() + ".onEnterTransitionDidFinish") {
            EXPECT_FALSE(heard) << "heard twice that its transition finished";
            heard = true;
        }
    }
    EXPECT_EQ(node->isRunning(), running);
}

// How far a scene root has come through what the director does to a scene it runs: entered, or
// entered and its transition finished, as every scene is once its transition is done. A change to
// the tree sends different calls in each (a child added hears that the transition finished only
// in the second), so the tables of callback cases run every row in both.
enum class SceneStage { Entered, TransitionFinished };
inline constexpr SceneStage kSceneStages[] = {SceneStage::Entered, SceneStage::TransitionFinished};

inline const char* nameOf(SceneStage stage) {
    return stage == SceneStage::Entered ? "the scene has entered" : "the scene's transition has finished";
}

// The director's calls to a scene it runs, up to `stage`.
inline void bringTo(Node* sceneRoot, SceneStage stage) {
    sceneRoot->onEnter();
    if (stage == SceneStage::TransitionFinished) {
        sceneRoot->onEnterTransitionDidFinish();
    }
}

// Callbacks that let go of the only reference the caller of an addition handed over, and take the
// added node out, as it enters: its own (letting go first, or last) or its child's.
struct LettingGoCase {
    const char* name;
    void (*arrange)(Node* added, Node* child);
};
inline const LettingGoCase kCallbacksThatLetGoOfTheAddedNode[] = {
    {"its onEnter lets go of it, then takes it out",
     [](Node* added, Node*) {
         added->setOnEnterCallback([added] {
             added->release();
             added->removeFromParent();
         });
     }},
    {"its onEnter takes it out, then lets go of it",
     [](Node* added, Node*) {
         added->setOnEnterCallback([added] {
             added->removeFromParent();
             added->release();
         });
     }},
    {"its child's onEnter lets go of it and takes it out",
     [](Node* added, Node* child) {
         child->setOnEnterCallback([added] {
             added->release();
             added->removeFromParent();
         });
     }},
};

// A node that runs in a tree whose transition has finished has heard so since it last entered.
inline void expectToHaveHeardTheTransitionFinish(const RecordingNode* node, bool treeFinished) {
    SCOPED_TRACE(node->getName());
    if (node->isRunning() && treeFinished) {
        EXPECT_TRUE(node->transitionFinished()) << "runs in a finished tree and never heard it finish";
    }
}

// What an operation leaves when a callback let go of the node it worked on, the scene root's only
// child: the root holds nothing, and the child (kept by the test) is in no tree, stopped, having
// entered and left in turn.
inline void expectTheChildAloneRemains(const Log& log, const Node* sceneRoot, const Node* child, bool childRan) {
    EXPECT_EQ(sceneRoot->getChildrenCount(), 0);
    EXPECT_EQ(child->getParent(), nullptr);
    expectPlacedInItsTree(child, sceneRoot);
    expectEntriesAndExitsAlternate(log, child, childRan);
}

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
