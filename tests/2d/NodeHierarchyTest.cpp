#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "tovik/renderer/GLProgramState.h"

namespace tovik {
namespace {

class NodeHierarchyTest : public NodeTest {
protected:
    // The root outlives pool clears within a test.
    void SetUp() override {
        root = make("root");
        root->logLifeCycle = false;
        root->retain();
    }
    void TearDown() override {
        root->release();
        NodeTest::TearDown();
    }
    RecordingNode* child(const std::string& name) {
        RecordingNode* node = make(name);
        node->logLifeCycle = false;
        return node;
    }
    RecordingNode* root = nullptr;
};

TEST_F(NodeHierarchyTest, ChildrenDrawInZOrderAroundTheirParent) {
    root->addChild(child("first0"), 0);
    root->addChild(child("minus1"), -1);
    root->addChild(child("second0"), 0);
    root->addChild(child("plus1"), 1);
    visitTree(root);
    EXPECT_EQ(log, (Log{"minus1", "root", "first0", "second0", "plus1"}));
}

TEST_F(NodeHierarchyTest, ReorderingMovesBehindEqualSiblingsButSettingTheSameZDoesNothing) {
    RecordingNode* a = child("a");
    RecordingNode* b = child("b");
    RecordingNode* c = child("c");
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);

    a->setLocalZOrder(0);  // unchanged: no new order of arrival
    visitTree(root);
    EXPECT_EQ(log, (Log{"root", "a", "b", "c"}));

    root->reorderChild(a, 0);  // same z, but a fresh order of arrival
    log.clear();
    visitTree(root);
    EXPECT_EQ(log, (Log{"root", "b", "c", "a"}));

    c->setLocalZOrder(-5);
    b->setZOrder(3);
    log.clear();
    visitTree(root);
    EXPECT_EQ(log, (Log{"c", "root", "a", "b"}));
    EXPECT_EQ(b->getLocalZOrder(), 3);

    // Not a child: ignored.
    Node* stranger = child("stranger");
    const int32_t arrival = stranger->getOrderOfArrival();
    root->reorderChild(stranger, 7);
    EXPECT_EQ(stranger->getLocalZOrder(), 0);
    EXPECT_EQ(stranger->getOrderOfArrival(), arrival);
}

TEST_F(NodeHierarchyTest, TagsAndNamesOnAddAndLookup) {
    RecordingNode* named = child("named");
    named->setTag(7);
    root->addChild(named);  // keeps its tag, re-applies its name
    EXPECT_EQ(named->getTag(), 7);
    EXPECT_EQ(root->getChildByName("named"), named);

    RecordingNode* tagged = child("keeps its name");
    root->addChild(tagged, 2, 42);
    EXPECT_EQ(tagged->getTag(), 42);
    EXPECT_EQ(tagged->getName(), "keeps its name");
    EXPECT_EQ(tagged->getLocalZOrder(), 2);

    RecordingNode* renamed = child("old");
    renamed->setTag(9);
    root->addChild(renamed, 0, std::string("new"));
    EXPECT_EQ(renamed->getName(), "new");
    EXPECT_EQ(renamed->getTag(), 9);

    RecordingNode* untagged = child("untagged");
    root->addChild(untagged);
    EXPECT_EQ(root->getChildByTag(42), tagged);
    EXPECT_EQ(root->getChildByTag(-1), untagged);  // the first that never got a tag
    EXPECT_EQ(root->getChildByTag(1000), nullptr);
    EXPECT_EQ(root->getChildByName("new"), renamed);
    EXPECT_EQ(root->getChildByName("old"), nullptr);
    EXPECT_EQ(root->getChildByName("name"), nullptr);
    EXPECT_EQ(root->getDescription(), "<Node | Tag = -1");

    root->removeChildByTag(42);
    root->removeChildByName("new");
    EXPECT_EQ(root->getChildrenCount(), 2);
    EXPECT_EQ(tagged->getParent(), nullptr);
    EXPECT_EQ(renamed->getParent(), nullptr);
}

TEST_F(NodeHierarchyTest, BadAdditionsAndRemovalsChangeNothing) {
    RecordingNode* a = child("a");
    RecordingNode* a1 = child("a1");
    RecordingNode* other = child("other");
    root->addChild(a);
    a->addChild(a1);

    root->addChild(nullptr);
    root->addChild(nullptr, 1, 2);
    other->addChild(a1);     // already has a parent
    a1->addChild(root);      // would make the root its own descendant
    a1->addChild(a1);
    EXPECT_EQ(a1->getParent(), a);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(other->getChildrenCount(), 0);
    EXPECT_EQ(a1->getChildrenCount(), 0);

    root->removeChild(a1);   // not a direct child
    root->removeChild(nullptr);
    other->removeFromParent();  // no parent
    EXPECT_EQ(a->getChildrenCount(), 1);
    EXPECT_EQ(root->getChildrenCount(), 1);
}

TEST_F(NodeHierarchyTest, RemovedChildrenLoseTheirParentAndTheParentsReference) {
    RecordingNode* a = child("a");
    RecordingNode* b = child("b");
    root->addChild(a);
    root->addChild(b);
    a->retain();
    const uint32_t held = a->getReferenceCount();
    a->removeFromParent();
    EXPECT_EQ(a->getReferenceCount(), held - 1);
    EXPECT_EQ(a->getParent(), nullptr);
    a->release();

    root->removeAllChildren();
    EXPECT_EQ(root->getChildrenCount(), 0);
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST_F(NodeHierarchyTest, EnumerateChildrenByPattern) {
    // root
    //   enemy12        (boss)
    //     gun
    //   enemy12x
    //   a
    //     b
    //       b      (deep)
    //   group
    //     enemy3
    RecordingNode* enemy12 = child("enemy12");
    RecordingNode* gun = child("gun");
    RecordingNode* enemy12x = child("enemy12x");
    RecordingNode* a = child("a");
    RecordingNode* b = child("b");
    RecordingNode* deepB = child("b");
    RecordingNode* group = child("group");
    RecordingNode* enemy3 = child("enemy3");
    root->addChild(enemy12);
    enemy12->addChild(gun);
    root->addChild(enemy12x);
    root->addChild(a);
    a->addChild(b);
    b->addChild(deepB);
    root->addChild(group);
    group->addChild(enemy3);

    auto find = [&](const std::string& pattern, int stopAfter = -1) {
        std::vector<Node*> found;
        root->enumerateChildren(pattern, [&](Node* n) {
            found.push_back(n);
            return static_cast<int>(found.size()) == stopAfter;
        });
        return found;
    };
    using Found = std::vector<Node*>;

    EXPECT_EQ(find("enemy[0-9]+"), (Found{enemy12}));  // the whole name must match
    EXPECT_EQ(find("a/b"), (Found{b}));
    EXPECT_EQ(find("//enemy[0-9]+"), (Found{enemy12, enemy3}));
    EXPECT_EQ(find("//b"), (Found{b, deepB}));  // each node before its descendants
    EXPECT_EQ(find("//enemy.*"), (Found{enemy12, enemy12x, enemy3}));
    EXPECT_EQ(find("//enemy.*", 2), (Found{enemy12, enemy12x}));  // stops at the first true
    EXPECT_EQ(find("//"), Found{});  // two characters: a plain pattern matching no name
    EXPECT_EQ(find("gun"), Found{});  // plain searches stay on one level
    EXPECT_EQ(find("enemy(12"), Found{});  // not a valid expression: nothing matches
    EXPECT_EQ(find("//enemy(12"), Found{});

    // "/.." goes up: the children named gun of any child, seen from the children's level.
    EXPECT_EQ(find("gun/.."), (Found{gun}));
}

TEST_F(NodeHierarchyTest, ChildrenMayChangeTheTreeWhileItIsVisited) {
    RecordingNode* a = child("a");
    RecordingNode* b = child("b");
    RecordingNode* c = child("c");
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    // Only the tree holds them now.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // b removes itself while drawing, its parent holding its last reference, and adds a newcomer.
    b->onDraw = [this, b] {
        if (b->getParent() != nullptr) {
            b->removeFromParent();
            root->addChild(child("late"));
        }
    };
    visitTree(root);
    // c moved into b's place after b had been visited: it is skipped this frame only.
    EXPECT_EQ(log, (Log{"root", "a", "b", "late"}));

    log.clear();
    visitTree(root);
    EXPECT_EQ(log, (Log{"root", "a", "c", "late"}));
}

TEST_F(NodeHierarchyTest, ProgramStateIsRetainedUntilReplacedOrTheNodeGoes) {
    EXPECT_EQ(root->getGLProgram(), nullptr);
    auto* first = new GLProgramState();
    auto* second = new GLProgramState();
    Node* node = child("n");
    node->retain();
    node->setGLProgramState(first);
    node->setGLProgramState(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(node->getGLProgramState(), first);
    EXPECT_EQ(node->getGLProgram(), nullptr);  // a state without a program
    node->setGLProgramState(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    PoolManager::getInstance()->getCurrentPool()->clear();
    node->release();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

TEST_F(NodeHierarchyTest, UserObjectIsRetainedUntilReplaced) {
    Node* object = child("object");
    const uint32_t before = object->getReferenceCount();
    root->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), before + 1);
    root->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), before + 1);
    root->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), before);
}

}  // namespace
}  // namespace tovik
