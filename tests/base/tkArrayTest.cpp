/*
 * Tests the tkArray of retained Ref pointers: the default capacity of 7, growth by doubling, the
 * retain taken on append, index lookup, removal with or without release, and the order of releases
 * when the array is emptied or freed. Probe writes its tag into a shared log when it is destroyed,
 * so the tests can read which objects died and in what order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/base/tkArray.h"

namespace tovik {
namespace {

class Probe : public Ref {
public:
    Probe(std::vector<int>* log, int tag) : _log(log), _tag(tag) {}
    ~Probe() override { _log->push_back(_tag); }

private:
    std::vector<int>* _log;
    int _tag;
};

TEST(TkArrayTest, DefaultCapacityAndDoublingGrowth) {
    _tkArray* array = tkArrayNew(0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity, 7);
    EXPECT_EQ(array->count, 0);

    std::vector<int> deaths;
    std::vector<Probe*> probes;
    // Asking for 8 more slots than 7 allows doubles the capacity once, to 14. Twenty elements
    // later need a second doubling, to 28.
    tkArrayEnsureExtraCapacity(array, 8);
    EXPECT_EQ(array->capacity, 14);
    for (int i = 0; i < 8; ++i) {
        probes.push_back(new Probe(&deaths, i));
        tkArrayAppendObject(array, probes.back());
    }
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->count, 8);
    // Two references: the creator's, plus the one the array took on append.
    EXPECT_EQ(probes[0]->getReferenceCount(), 2u);

    // Appending into a full array grows it instead of writing past the end.
    for (int i = 8; i < 20; ++i) {
        probes.push_back(new Probe(&deaths, i));
        tkArrayAppendObject(array, probes.back());
    }
    EXPECT_EQ(array->count, 20);
    EXPECT_EQ(array->capacity, 28);

    // Once the creators drop their references, the array is the only owner. Freeing it destroys
    // all twenty, last first, and nulls the caller's pointer, so a second free does nothing.
    for (Probe* p : probes) p->release();
    tkArrayFree(array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(deaths.size(), 20u);
    EXPECT_EQ(deaths.front(), 19) << "released from the last to the first";
    tkArrayFree(array);  // null: nothing
}

TEST(TkArrayTest, IndexRemoveAndReleaseChoice) {
    std::vector<int> deaths;
    _tkArray* array = tkArrayNew(4);
    Probe* p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = new Probe(&deaths, i);
        tkArrayAppendObject(array, p[i]);
        p[i]->release();
    }
    Probe absent(&deaths, 99);
    EXPECT_EQ(tkArrayGetIndexOfObject(array, p[2]), 2);
    EXPECT_EQ(tkArrayGetIndexOfObject(array, &absent), TK_INVALID_INDEX);
    EXPECT_FALSE(tkArrayContainsObject(array, &absent));

    // After the releases above, the array is each element's only owner. Removing with release
    // therefore destroys element 0 and shifts the others down.
    tkArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(deaths, std::vector<int>{0});
    EXPECT_EQ(array->count, 2);
    EXPECT_EQ(array->objects[0], p[1]);

    p[1]->retain();
    tkArrayRemoveObjectAtIndex(array, 0, false);  // the array's reference is now ours
    // Two references remain: the retain above and the array's, which it handed over without
    // releasing. Both releases below destroy element 1.
    EXPECT_EQ(p[1]->getReferenceCount(), 2u);
    p[1]->release();
    p[1]->release();

    tkArrayRemoveObjectAtIndex(array, 5, true);  // out of range: nothing
    EXPECT_EQ(array->count, 1);
    tkArrayRemoveAllObjects(array);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(deaths, (std::vector<int>{0, 1, 2}));
    tkArrayFree(array);
}

// An element whose destructor looks at the array sees it without itself.
TEST(TkArrayTest, CountDropsBeforeEachRelease) {
    // Each Watcher records the array's count as it is destroyed. The log 1, 0 shows that the count
    // has already dropped when each element is released.
    struct Watcher : Ref {
        _tkArray** array;
        std::vector<ssize_t>* seen;
        Watcher(_tkArray** a, std::vector<ssize_t>* s) : array(a), seen(s) {}
        ~Watcher() override { seen->push_back((*array)->count); }
    };
    std::vector<ssize_t> seen;
    _tkArray* array = tkArrayNew(2);
    for (int i = 0; i < 2; ++i) {
        auto* w = new Watcher(&array, &seen);
        tkArrayAppendObject(array, w);
        w->release();
    }
    tkArrayRemoveAllObjects(array);
    EXPECT_EQ(seen, (std::vector<ssize_t>{1, 0}));
    tkArrayFree(array);
}

}  // namespace
}  // namespace tovik
