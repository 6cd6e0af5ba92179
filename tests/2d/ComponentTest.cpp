/*
 * Tests how a Node and its ComponentContainer attach, step and detach named components. Each
 * RecordingComponent appends "<name>.<call>" to the fixture's shared log, so each test compares
 * that log with the expected order of enter, update and exit calls. The owner node and every
 * component are autoreleased, and TearDown drains the current pool after each test. Cases cover
 * empty containers, duplicate names, removal from inside a step, and a dying node letting go of
 * its components.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tovik/2d/Component.h"
#include "tovik/2d/ComponentContainer.h"
#include "tovik/2d/Node.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Scheduler.h"

namespace tovik {
namespace {

using Log = std::vector<std::string>;

// Logs "<name>.<call>" for each call the container makes, with the step's time.
class RecordingComponent : public Component {
public:
    // The constructor is private, so this is the only way to make one; after autorelease the pool
    // holds the only reference until a container adds it.
    static RecordingComponent* create(const std::string& name, Log* log) {
        auto* component = new RecordingComponent(log);
        component->setName(name);
        component->autorelease();
        return component;
    }

    void onEnter() override { _log->push_back(getName() + ".onEnter"); }
    void onExit() override { _log->push_back(getName() + ".onExit"); }
    // std::to_string prints six decimals, so a delta of 0.25f is logged as "0.250000"; the hook
    // runs after the entry is written, so the update precedes any onExit it triggers.
    void update(float delta) override {
        _log->push_back(getName() + ".update " + std::to_string(delta));
        if (onUpdate) {
            onUpdate();
        }
    }

    // Optional hook that update calls after logging; the tests use it to remove components in the
    // middle of a step.
    std::function<void()> onUpdate;

private:
    explicit RecordingComponent(Log* log) : _log(log) {}
    // Not owned; it points at the fixture's log.
    Log* _log;
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = new Node();
        owner->autorelease();
    }
    // Releases everything autoreleased during the test, the owner node included.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    RecordingComponent* make(const std::string& name) { return RecordingComponent::create(name, &log); }

    Node* owner = nullptr;
    Log log;
};

// Every call on a node or container with no components must be a harmless no-op; only add(nullptr)
// reports failure.
TEST_F(ComponentTest, NodeWithoutComponentsIgnoresComponentCalls) {
    owner->update(0.5f);
    EXPECT_FALSE(owner->removeComponent("anything"));
    owner->removeAllComponents();

    ComponentContainer container(owner);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(container.get("anything"), nullptr);
    EXPECT_FALSE(container.remove("anything"));
    container.visit(0.5f);
    container.removeAll();
    EXPECT_FALSE(container.add(nullptr));
}

TEST_F(ComponentTest, AddedComponentsEnterAndAreSteppedWithTheNode) {
    RecordingComponent* mover = make("mover");
    RecordingComponent* twin = make("mover");
    // The baseline after autorelease, so the test can check that add retains exactly once and
    // remove releases exactly once.
    const uint32_t references = mover->getReferenceCount();

    EXPECT_TRUE(owner->addComponent(mover));
    // A duplicate name is refused outright: twin gets no owner and no onEnter entry.
    EXPECT_FALSE(owner->addComponent(twin));  // the name is taken
    EXPECT_EQ(log, (Log{"mover.onEnter"}));
    EXPECT_EQ(mover->getOwner(), owner);
    EXPECT_EQ(twin->getOwner(), nullptr);
    EXPECT_EQ(mover->getReferenceCount(), references + 1);

    log.clear();
    owner->update(0.25f);
    EXPECT_EQ(log, (Log{"mover.update 0.250000"}));

    log.clear();
    EXPECT_TRUE(owner->removeComponent("mover"));
    EXPECT_EQ(log, (Log{"mover.onExit"}));
    EXPECT_EQ(mover->getOwner(), nullptr);
    EXPECT_EQ(mover->getReferenceCount(), references);
    EXPECT_FALSE(owner->removeComponent("mover"));

    log.clear();
    owner->update(0.25f);
    EXPECT_TRUE(log.empty());
}

// onEnter plus scheduleUpdate make the scheduler call the node's update; the log is sorted because
// the order in which components are stepped is not asserted.
TEST_F(ComponentTest, RemovingAllLeavesEveryComponentAndStopsTheNodesUpdate) {
    owner->onEnter();
    owner->scheduleUpdate();
    RecordingComponent* a = make("a");
    RecordingComponent* b = make("b");
    owner->addComponent(a);
    owner->addComponent(b);

    Scheduler* scheduler = Director::getInstance()->getScheduler();
    log.clear();
    scheduler->update(0.5f);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"a.update 0.500000", "b.update 0.500000"}));

    log.clear();
    owner->removeAllComponents();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"a.onExit", "b.onExit"}));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);

    // The node's update no longer runs: a component added now is entered but never stepped.
    log.clear();
    owner->addComponent(make("c"));
    scheduler->update(0.5f);
    EXPECT_EQ(log, (Log{"c.onEnter"}));
    // Balances the onEnter at the start of the test.
    owner->onExit();
}

TEST_F(ComponentTest, StepSurvivesComponentsRemovedDuringIt) {
    RecordingComponent* a = make("a");
    RecordingComponent* b = make("b");
    // Whichever is stepped first removes both; the other must not be stepped after its exit.
    a->onUpdate = [this] { owner->removeAllComponents(); };
    b->onUpdate = [this] { owner->removeAllComponents(); };
    owner->addComponent(a);
    owner->addComponent(b);
    log.clear();
    // Three entries are expected: one update and two onExit; substr(1) drops the one-letter name,
    // since which component runs first is not fixed.
    owner->update(1.0f);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].substr(1), ".update 1.000000");
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);

    // A component that removes itself by name while stepped.
    RecordingComponent* self = make("self");
    self->onUpdate = [this] { owner->removeComponent("self"); };
    owner->addComponent(self);
    log.clear();
    owner->update(1.0f);
    EXPECT_EQ(log, (Log{"self.update 1.000000", "self.onExit"}));
}

TEST_F(ComponentTest, DyingNodeReleasesItsComponents) {
    RecordingComponent* kept = make("kept");
    // The extra reference keeps kept alive after the node is destroyed, so its owner and count can
    // still be read.
    kept->retain();
    {
        auto* dying = new Node();
        dying->addComponent(kept);
        EXPECT_EQ(kept->getOwner(), dying);
        // This drops the node's only reference, so the node is destroyed while kept is still
        // attached.
        dying->release();
    }
    EXPECT_EQ(kept->getOwner(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 2u);  // ours and the autorelease pool's
    kept->release();
}

}  // namespace
}  // namespace tovik
