#pragma once
// The root node that benchmarks and tests visit by hand, outside the director: a plain node, not
// autoreleased, so it lives until its owner releases it however often the pool is drained.

#include "tovik/2d/Node.h"

namespace tovik {
namespace testing {

class SceneRoot : public tovik::Node {
public:
    // Owned by the caller, who releases it.
    static SceneRoot* create() {
        auto* node = new SceneRoot();
        node->init();
        return node;
    }
};

}  // namespace testing
}  // namespace tovik
