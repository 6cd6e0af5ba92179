/*
 * Exercises the singleton script engine manager through a fake engine that records every call made
 * on it. Each test installs an engine with getInstance()->setScriptEngine, and the manager later
 * deletes it, either when a new engine replaces it or in destroyInstance. TearDown destroys the
 * instance so that no engine carries over into the next test. Destroying a Ref only reaches the
 * engine's removeScriptObjectByObject for the JavaScript kind. Node events only reach sendEvent
 * when the engine's called-from-script mark is clear.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/base/ScriptEngineManager.h"

namespace tovik {
namespace {

// Records what the engine is asked; its kind and "called from script" mark are set by the test.
class RecordingEngine : public ScriptEngineProtocol {
public:
    // The flag must outlive the engine, because the destructor writes through it; this is how the
    // tests see when the manager deletes its engine.
    RecordingEngine(ScriptType type, bool* deleted) : type(type), deleted(deleted) {}
    ~RecordingEngine() override { *deleted = true; }

    ScriptType getScriptType() const override { return type; }
    void removeScriptObjectByObject(Ref* object) override { dropped.push_back(object); }
    // Assumes the manager wraps a BasicScriptData whose nativeObject is the node and whose value
    // points at the int action. A return of 1 becomes true from the send functions, and 0 becomes
    // false.
    int sendEvent(ScriptEvent* event) override {
        ++eventsSent;
        auto* data = static_cast<BasicScriptData*>(event->data);
        lastType = event->type;
        lastNode = static_cast<Node*>(data->nativeObject);
        lastAction = *static_cast<int*>(data->value);
        return handled ? 1 : 0;
    }
    bool isCalledFromScript() const override { return calledFromScript; }
    void setCalledFromScript(bool value) override { calledFromScript = value; }

    ScriptType type;
    bool* deleted;
    bool handled = true;
    bool calledFromScript = false;
    int eventsSent = 0;
    ScriptEventType lastType = kNodeEvent;
    Node* lastNode = nullptr;
    int lastAction = -1;
    std::vector<Ref*> dropped;
};

// An empty Ref subclass, so that new and delete run only the Ref destructor hook.
class Plain : public Ref {};

class ScriptEngineManagerTest : public ::testing::Test {
protected:
    // Clears the engine the test installed; the last test shows that a second destroyInstance is
    // harmless.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }
};

TEST_F(ScriptEngineManagerTest, WithNoEngineHooksDoNothingAndReportNotHandled) {
    delete new Plain();  // the destructor hook must not need a manager
    // A made-up address is enough, because the test only passes it on and the recording engine
    // only stores it.
    auto* node = reinterpret_cast<Node*>(0x10);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(node, 0));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(node, 0));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToLua(node, 0));
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST_F(ScriptEngineManagerTest, DestroyedObjectsDropTheirBindingOnlyWithAJavascriptEngine) {
    bool deleted = false;
    auto* engine = new RecordingEngine(kScriptTypeLua, &deleted);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    auto* luaKind = new Plain();
    delete luaKind;
    EXPECT_TRUE(engine->dropped.empty());  // no script id, and not the JavaScript kind

    // The same engine object changes kind after it was installed, so the manager must read
    // getScriptType when the object is destroyed.
    engine->type = kScriptTypeJavascript;
    Ref* jsKind = new Plain();
    delete jsKind;
    ASSERT_EQ(engine->dropped.size(), 1u);
    // The freed object's address is only compared here, never dereferenced.
    EXPECT_EQ(engine->dropped[0], jsKind);

    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(deleted);
}

TEST_F(ScriptEngineManagerTest, NodeEventsReachTheEngineUnlessTheCallComesFromScript) {
    bool deleted = false;
    auto* engine = new RecordingEngine(kScriptTypeJavascript, &deleted);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* node = reinterpret_cast<Node*>(0x20);

    // handled is true, so the engine returns 1 and the call reports true, with node, action 3 and
    // kNodeEvent recorded.
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToJS(node, 3));
    EXPECT_EQ(engine->lastNode, node);
    EXPECT_EQ(engine->lastAction, 3);
    EXPECT_EQ(engine->lastType, kNodeEvent);

    engine->handled = false;
    // The Lua entry point still reaches this JavaScript-typed engine, so eventsSent is now 2.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToLua(node, 1));
    EXPECT_EQ(engine->eventsSent, 2);

    // From the script side: the plain form only clears the mark, the extended form leaves it.
    engine->calledFromScript = true;
    // With the mark set, neither form calls sendEvent, so eventsSent stays at 2.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(node, 0));
    EXPECT_TRUE(engine->calledFromScript);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(node, 0));
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_EQ(engine->eventsSent, 2);
}

TEST_F(ScriptEngineManagerTest, DestroyInstanceTwiceAndReplacingTheEngineAreSafe) {
    bool firstDeleted = false, secondDeleted = false;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingEngine(kScriptTypeLua, &firstDeleted));
    // Setting a second engine deletes the first one at once.
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingEngine(kScriptTypeLua, &secondDeleted));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    ScriptEngineManager::destroyInstance();
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(secondDeleted);
}

}  // namespace
}  // namespace tovik
