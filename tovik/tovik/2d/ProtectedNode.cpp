#include "tovik/2d/ProtectedNode.h"

#include <algorithm>

#include "tovik/2d/SceneContext.h"
#include "tovik/base/RetainGuard.h"

namespace tovik {

namespace {

constexpr ptrdiff_t kInitialProtectedCapacity = 4;

}  // namespace

// No longer running, and past keeping itself alive: its protected children are cleaned up only.
// The children of both lists leave them, and stop naming it, before any cleanup runs, so that no
// cleanup finds the node being destroyed as anyone's parent, and one that moves a child elsewhere
// leaves it there.
ProtectedNode::~ProtectedNode() {
    const Vector<Node*> children(std::move(_children));
    for (Node* child : children) {
        child->setParent(nullptr);
    }
    const Vector<Node*> leaving(std::move(_protectedChildren));
    for (Node* child : leaving) {
        child->setParent(nullptr);
    }
    for (Node* child : leaving) {
        child->cleanup();
    }
}

// ---- Protected children ----

void ProtectedNode::addProtectedChild(Node* child) {
    if (child == nullptr) {
        return;
    }
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr || child->getParent() != nullptr) {
        return;
    }
    // A node may not become its own descendant: the tree would turn into a loop.
    for (const Node* ancestor = this; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor == child) {
            return;
        }
    }

    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(kInitialProtectedCapacity);
    }
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->_setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    welcomeChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || child == nullptr) {
        return;
    }
    ptrdiff_t index = _protectedChildren.getIndex(child);
    if (index < 0) {
        return;
    }
    detachChild(_protectedChildren, child, index, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) { detachAllChildren(_protectedChildren, cleanup); }

void ProtectedNode::reorderChild(Node* child, int localZOrder) {
    if (child != nullptr && child->getParent() == this && _protectedChildren.contains(child)) {
        reorderProtectedChild(child, localZOrder);
        return;
    }
    Node::reorderChild(child, localZOrder);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr || child->getParent() != this || !_protectedChildren.contains(child)) {
        return;
    }
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (_reorderProtectedChildDirty) {
        // Every pair differs in z or in order of arrival, so an unstable sort is exact.
        std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
        _reorderProtectedChildDirty = false;
    }
}

// ---- Life cycle ----
// Protected children are walked as the node's own are, since any of these calls may change the
// tree. They enter only while the node is still in the running tree its own entering put it in,
// and leave only while it hasn't come back.

void ProtectedNode::onEnter() {
    RetainGuard keepThis(this);
    Node::onEnter();
    enterChildren(_protectedChildren);
}

void ProtectedNode::onEnterTransitionDidFinish() {
    RetainGuard keepThis(this);
    Node::onEnterTransitionDidFinish();
    finishChildrensTransition(_protectedChildren);
}

void ProtectedNode::onExitTransitionDidStart() {
    RetainGuard keepThis(this);
    Node::onExitTransitionDidStart();
    callOnChildren(_protectedChildren, &Node::onExitTransitionDidStart);
}

void ProtectedNode::onExit() {
    RetainGuard keepThis(this);
    Node::onExit();
    exitChildren(_protectedChildren);
}

void ProtectedNode::cleanup() {
    // The action manager may hold the last reference to this node.
    RetainGuard keep(this);
    Node::cleanup();
    callOnChildren(_protectedChildren, &Node::cleanup);
}

// ---- Drawing ----

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneContext* context = SceneContext::get();
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    visitChildrenAndSelf(renderer, flags);

    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// ---- Colour and opacity ----

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = cascade(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (ptrdiff_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
        }
        for (ptrdiff_t i = 0; i < _protectedChildren.size(); ++i) {
            _protectedChildren.at(i)->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = cascade(_realColor.r, parentColor.r);
    _displayedColor.g = cascade(_realColor.g, parentColor.g);
    _displayedColor.b = cascade(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (ptrdiff_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedColor(_displayedColor);
        }
        for (ptrdiff_t i = 0; i < _protectedChildren.size(); ++i) {
            _protectedChildren.at(i)->updateDisplayedColor(_displayedColor);
        }
    }
}

void ProtectedNode::disableCascadeColor() {
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    }
    for (ptrdiff_t i = 0; i < _protectedChildren.size(); ++i) {
        _protectedChildren.at(i)->updateDisplayedColor(Color3B::WHITE);
    }
}

void ProtectedNode::visitChildrenAndSelf(Renderer* renderer, uint32_t flags) {
    sortAllChildren();
    sortAllProtectedChildren();

    // By index, with each child kept alive while it is visited: a draw may change the tree.
    ptrdiff_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        RetainGuard keep(child);
        child->visit(renderer, _modelViewTransform, flags);
    }
    ptrdiff_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        RetainGuard keep(child);
        child->visit(renderer, _modelViewTransform, flags);
    }

    draw(renderer, _modelViewTransform, flags);

    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        RetainGuard keep(child);
        child->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        RetainGuard keep(child);
        child->visit(renderer, _modelViewTransform, flags);
    }
}

}  // namespace tovik
