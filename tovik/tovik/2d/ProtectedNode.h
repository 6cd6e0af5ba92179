#pragma once
// A node with a second list of children, the protected children, that belong to the node's own
// implementation rather than to its user: addChild, getChildByTag, removeAllChildren and their
// kin never see them. They live with the node all the same: they enter, leave and are cleaned
// up after it, take its cascaded colour and opacity, and are drawn interleaved with the normal
// children by local z order. The node holds one reference to each protected child; the child's
// parent link points back, unretained, as for normal children.

#include "tovik/2d/Node.h"

namespace tovik {

class ProtectedNode : public Node {
public:
    ProtectedNode() = default;
    // Removes and cleans up every protected child.
    ~ProtectedNode() override;

    // Entering and leaving: the node's own call first, then the same call on every protected
    // child, so they enter after the node runs and leave after it is paused.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;

    // Drawing order: normal children with a negative z, protected children with a negative z,
    // the node, the other protected children, the other normal children.
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // When cascading, the new displayed value goes to the normal children, then the protected.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    // With the child's own z order and tag.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    // A null child, one that already has a parent, and one that would close a cycle are refused.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    // The first protected child with the tag; null when none.
    virtual Node* getProtectedChildByTag(int tag);
    // Nothing for a node that is not a protected child of this one.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    // A protected child is reordered among the protected children (its setLocalZOrder comes
    // here through its parent), any other child as a node does.
    void reorderChild(Node* child, int localZOrder) override;
    // A new z order and a fresh order of arrival; sorted at the next visit.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // Sorts the protected children into drawing order when something changed it.
    virtual void sortAllProtectedChildren();

protected:
    // Sorts both lists and visits them interleaved by local z order around the node's own draw:
    // children below zero, protected children below zero, the node, then the rest of each.
    void visitChildrenAndSelf(Renderer* renderer, uint32_t flags);

    // White to every normal child, then to every protected child.
    void disableCascadeColor() override;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

}  // namespace tovik
