/*
 * Checks that Vector and Map of Ref pointers retain each element when inserting it and release it
 * when it is erased, cleared, replaced or assigned over. Probe objects append their tag to a
 * shared log as they are destroyed, so a test can see which ones were freed and in what order.
 * Each test releases its own reference right after inserting, which leaves the container as the
 * only owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovik/base/Map.h"
#include "tovik/base/Vector.h"

namespace tovik {
namespace {

// Records its destruction in a shared log so tests can check who died and in what order.
class Probe : public Ref {
public:
    // The log is only pointed to, so it must outlive every probe that writes to it.
    Probe(std::vector<int>* log, int tag) : _log(log), _tag(tag) {}
    ~Probe() override { _log->push_back(_tag); }

private:
    std::vector<int>* _log;
    int _tag;
};

TEST(VectorTest, HoldsOneReferencePerElementAndClearsInOrder) {
    std::vector<int> deaths;
    auto* a = new Probe(&deaths, 1);
    auto* b = new Probe(&deaths, 2);
    auto* c = new Probe(&deaths, 3);
    {
        // 4 is a capacity hint, not a size.
        Vector<Probe*> v(4);
        EXPECT_GE(v.capacity(), 4);
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(c);
        v.pushBack(nullptr);  // ignored
        EXPECT_EQ(v.size(), 3);
        // 2 counts the reference from new plus the one the vector took.
        EXPECT_EQ(a->getReferenceCount(), 2u);
        a->release();
        b->release();
        c->release();  // only the vector holds them now

        EXPECT_EQ(v.getIndex(b), 1);
        EXPECT_TRUE(v.contains(c));
        // Indexing out of range yields nullptr.
        EXPECT_EQ(v.at(5), nullptr);

        v.clear();
        // clear releases elements front to back, so the tags die in order 1, 2, 3.
        EXPECT_EQ(deaths, (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(v.empty());
    }
}

TEST(VectorTest, EraseReleasesAndShifts) {
    std::vector<int> deaths;
    Vector<Probe*> v;
    for (int tag = 1; tag <= 3; ++tag) {
        auto* p = new Probe(&deaths, tag);
        v.pushBack(p);
        p->release();
    }
    // erase returns an iterator to the element that moved into index 1.
    auto next = v.erase(1);
    EXPECT_EQ(deaths, std::vector<int>{2});
    ASSERT_NE(next, v.end());
    EXPECT_EQ(*next, v.at(1));
    auto afterLast = v.erase(1);
    EXPECT_EQ(afterLast, v.end()) << "erasing the last element returns end";
    EXPECT_EQ(deaths, (std::vector<int>{2, 3}));
    // Both an index past the end and a negative index return end.
    auto outOfRange = v.erase(7);
    EXPECT_EQ(outOfRange, v.end()) << "out of range changes nothing";
    outOfRange = v.erase(-1);
    EXPECT_EQ(outOfRange, v.end());
    EXPECT_EQ(v.size(), 1);
}

TEST(VectorTest, CopyRetainsAndMoveTransfers) {
    std::vector<int> deaths;
    auto* a = new Probe(&deaths, 1);
    Vector<Probe*> first;
    first.pushBack(a);
    a->release();
    {
        Vector<Probe*> copy(first);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        Vector<Probe*> assigned;
        auto* b = new Probe(&deaths, 2);
        assigned.pushBack(b);
        b->release();
        // Copy-assigning releases b and retains a. a is now held by first, copy and assigned,
        // which makes 3.
        assigned = first;  // releases b
        EXPECT_EQ(deaths, std::vector<int>{2});
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Vector<Probe*>& alias = assigned;
        assigned = alias;  // self-assignment changes nothing
        EXPECT_EQ(a->getReferenceCount(), 3u);

        Vector<Probe*> moved;
        // A move transfers the reference, so a's count is unchanged and the source is left empty.
        moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(a->getReferenceCount(), 3u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    first.clear();
    // b died at the assignment and a dies at this clear, so the order is 2 then 1.
    EXPECT_EQ(deaths, (std::vector<int>{2, 1}));
}

TEST(MapTest, InsertReplacesAndReinsertKeepsCount) {
    std::vector<int> deaths;
    Map<std::string, Probe*> m;
    auto* a = new Probe(&deaths, 1);
    m.insert("k", a);
    a->release();
    EXPECT_EQ(a->getReferenceCount(), 1u);

    // If the old value were released before the new one is retained, this sole reference would
    // drop to zero and a would be destroyed.
    m.insert("k", a);  // the only reference must survive re-insertion
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(a->getReferenceCount(), 1u);

    auto* b = new Probe(&deaths, 2);
    m.insert("k", b);
    b->release();
    EXPECT_EQ(deaths, std::vector<int>{1});
    EXPECT_EQ(m.at("k"), b);
    EXPECT_EQ(m.at("missing"), nullptr);
    EXPECT_EQ(m.size(), 1u);
}

TEST(MapTest, EraseAndClearRelease) {
    std::vector<int> deaths;
    Map<int, Probe*> m;
    for (int tag = 1; tag <= 3; ++tag) {
        auto* p = new Probe(&deaths, tag);
        m.insert(tag, p);
        p->release();
    }
    // erase returns how many entries it removed: 1 the first time, 0 once the key is gone.
    EXPECT_EQ(m.erase(2), 1u);
    EXPECT_EQ(m.erase(2), 0u);
    EXPECT_EQ(deaths, std::vector<int>{2});
    EXPECT_NE(m.find(3), m.end());
    m.clear();
    EXPECT_EQ(deaths.size(), 3u);
    EXPECT_TRUE(m.empty());
}

}  // namespace
}  // namespace tovik
