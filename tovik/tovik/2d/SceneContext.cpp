#include "tovik/2d/SceneContext.h"

#include "tovik/2d/Node.h"
#include "tovik/2d/Scene.h"
#include "tovik/base/EventDispatcher.h"

namespace tovik {

SceneContext* SceneContext::s_current = nullptr;

namespace {

// The event dispatcher orders scene-graph listeners by the drawing order under the running
// scene; this is how it walks the nodes.
class NodeSceneGraph final : public EventDispatcher::SceneGraph {
public:
    Node* getRoot() const override {
        SceneContext* context = SceneContext::get();
        return context != nullptr ? context->getRunningScene() : nullptr;
    }
    void sortChildren(Node* node) const override { node->sortAllChildren(); }
    std::ptrdiff_t getChildrenCount(const Node* node) const override { return node->getChildren().size(); }
    Node* getChildAt(const Node* node, std::ptrdiff_t index) const override { return node->getChildren().at(index); }
    int getLocalZOrder(const Node* node) const override { return node->getLocalZOrder(); }
    float getGlobalZOrder(const Node* node) const override { return node->getGlobalZOrder(); }
    bool isRunning(const Node* node) const override { return node->isRunning(); }
};

const NodeSceneGraph s_nodeSceneGraph;
// Installed as this module loads: wherever there are nodes, the dispatcher can order them.
const bool s_sceneGraphInstalled = (EventDispatcher::setSceneGraph(&s_nodeSceneGraph), true);

}  // namespace

}  // namespace tovik
