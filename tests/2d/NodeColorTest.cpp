/*
 * Checks how opacity and colour cascade down a three-level chain of recording nodes, built as
 * parent, child and grandchild in SetUp. A node's displayed value is its own value scaled by its
 * parent's displayed value over 255 and truncated, and only while that parent has cascading
 * enabled. The parent's setting affects the child, and the child's setting affects the grandchild.
 */
#include "NodeTestSupport.h"

namespace tovik {
namespace {

class NodeColorTest : public NodeTest {
protected:
    void SetUp() override {
        parent = make("parent");
        child = make("child");
        grandchild = make("grandchild");
        parent->addChild(child);
        child->addChild(grandchild);
    }
    RecordingNode* parent = nullptr;
    RecordingNode* child = nullptr;
    RecordingNode* grandchild = nullptr;
};

TEST_F(NodeColorTest, OpacityCascadesTruncatedAtEachLevel) {
    child->setOpacity(100);
    grandchild->setOpacity(200);
    parent->setOpacity(128);
    // Off by default: every node shows its own opacity.
    EXPECT_EQ(child->getDisplayedOpacity(), 100);

    // The grandchild follows only once the child cascades too, because the child passes its own
    // displayed value down, not the parent's.
    parent->setCascadeOpacityEnabled(true);
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 100);
    EXPECT_EQ(child->getDisplayedOpacity(), 50);        // 100 x 128 / 255 = 50.19
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 39);   // 200 x 50 / 255 = 39.2

    // At 255 the child shows the parent's value exactly: 255 x 128 / 255 = 128. The grandchild
    // then recomputes from 128.
    child->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 100);  // 200 x 128 / 255 = 100.4

    // A child added later takes the cascade at once.
    RecordingNode* late = make("late");
    late->setOpacity(255);
    // Adding a child to a cascading parent computes its displayed opacity at once, without waiting
    // for a later set call.
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    // Turning it off restores the node's own opacity and the children's.
    child->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 200);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
}

TEST_F(NodeColorTest, ColorCascadesPerChannelAndDisablingResetsOnlyTheChildren) {
    parent->setColor(Color3B(128, 255, 0));
    child->setColor(Color3B(255, 100, 255));
    grandchild->setColor(Color3B(200, 200, 200));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 100, 255));

    parent->setCascadeColorEnabled(true);
    child->setCascadeColorEnabled(true);
    // Each channel scales on its own: red 255 x 128 / 255 = 128, green 100 x 255 / 255 = 100, and
    // blue 255 x 0 / 255 = 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 100, 0));
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B(100, 78, 0));  // 200x128/255, 200x100/255
    EXPECT_EQ(child->getColor(), Color3B(255, 100, 255));

    child->setCascadeColorEnabled(false);
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B(200, 200, 200));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 100, 0));  // its own stays cascaded
}

}  // namespace
}  // namespace tovik
