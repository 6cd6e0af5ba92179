#pragma once
// The root of what the director shows: a node the size of the window, centred on its own
// position. Every node's getScene() walk up the parents ends at the scene.

#include <string>

#include "tovik/2d/Node.h"

namespace tovik {

class Scene : public Node {
public:
    // Null (and deleted) when init fails.
    static Scene* create();

    // The content size becomes the director's window size.
    bool init() override;
    // "<Scene | tag = %d>".
    std::string getDescription() const override;
    Scene* getScene() const override { return const_cast<Scene*>(this); }

protected:
    // Ignores the anchor point for its position and anchors at its centre, so that position
    // (0, 0) puts its bottom-left corner at the origin.
    Scene();
};

}  // namespace tovik
