/*
 * Tests reference counting and the autorelease pool. New objects start at a count of one with
 * consecutive ids. Each autorelease is matched by one release at the next clear, and an object
 * autoreleased while a clear runs waits for the clear after it. Destroying the pool manager
 * releases the objects in its pool, and the next getInstance builds a fresh one with a single
 * empty pool. Teardown destroys the manager, so every test starts from that fresh state.
 */
#include <gtest/gtest.h>

#include "tovik/base/PoolManager.h"
#include "tovik/base/Ref.h"

namespace tovik {
namespace {

// Counts its own destruction so tests can see exactly when the last release happens.
class Tracked : public Ref {
public:
    explicit Tracked(int* deaths, Tracked* autoreleaseOnDeath = nullptr)
        : _deaths(deaths), _autoreleaseOnDeath(autoreleaseOnDeath) {}
    ~Tracked() override {
        ++*_deaths;
        // Autoreleasing from a destructor that runs during a clear is how the deferred-object case
        // is built.
        if (_autoreleaseOnDeath) _autoreleaseOnDeath->autorelease();
    }

private:
    int* _deaths;
    Tracked* _autoreleaseOnDeath;
};

class AutoreleasePoolTest : public ::testing::Test {
protected:
    // Each test starts with a fresh manager and one empty pool.
    void TearDown() override { PoolManager::destroyInstance(); }
    AutoreleasePool* pool() { return PoolManager::getInstance()->getCurrentPool(); }
};

TEST_F(AutoreleasePoolTest, NewObjectsHaveCountOneAndConsecutiveIds) {
    int deaths = 0;
    auto* a = new Tracked(&deaths);
    auto* b = new Tracked(&deaths);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getObjectId(), a->getObjectId() + 1);
    EXPECT_EQ(a->getScriptId(), 0);
    EXPECT_EQ(a->getScriptObject(), nullptr);
    a->release();
    b->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(AutoreleasePoolTest, FirstPoolIsNamedAndAlone) {
    EXPECT_EQ(pool()->getName(), "tovik autorelease pool");
    EXPECT_EQ(PoolManager::getInstance()->getPoolCount(), 1u);
}

TEST_F(AutoreleasePoolTest, ClearReleasesOncePerAutorelease) {
    int deaths = 0;
    auto* once = new Tracked(&deaths);
    once->autorelease();
    auto* twice = new Tracked(&deaths);
    twice->retain();
    twice->autorelease();
    // Created at 1, retained to 2 and autoreleased twice, so the clear's two releases bring it to
    // zero.
    twice->autorelease();
    auto* kept = new Tracked(&deaths);
    kept->retain();
    // Retained to 2 and autoreleased once, so it survives the clear with a count of 1.
    kept->autorelease();

    EXPECT_EQ(deaths, 0) << "nothing dies before the clear";
    pool()->clear();
    EXPECT_EQ(deaths, 2) << "the unretained and the twice-autoreleased object die";
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    pool()->clear();
    EXPECT_EQ(deaths, 2) << "a second clear releases nothing";
    kept->release();
    EXPECT_EQ(deaths, 3);
}

TEST_F(AutoreleasePoolTest, ObjectsAutoreleasedDuringClearWaitForTheNextClear) {
    int deaths = 0;
    auto* late = new Tracked(&deaths);
    auto* trigger = new Tracked(&deaths, late);
    trigger->autorelease();
    pool()->clear();
    EXPECT_EQ(deaths, 1);
    // The object autoreleased during the first clear sits in the pool until the next clear.
    EXPECT_TRUE(pool()->contains(late));
    pool()->clear();
    EXPECT_EQ(deaths, 2);
}

TEST_F(AutoreleasePoolTest, DestroyInstanceReleasesPooledObjectsAndRebuilds) {
    int deaths = 0;
    (new Tracked(&deaths))->autorelease();
    PoolManager::destroyInstance();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(PoolManager::getInstance()->getPoolCount(), 1u);
    EXPECT_EQ(pool()->size(), 0u);
}

}  // namespace
}  // namespace tovik
