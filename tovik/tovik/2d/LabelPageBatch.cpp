#include "tovik/2d/LabelPageBatch.h"

#include <new>

#include "tovik/base/Log.h"

namespace tovik {

LabelPageBatch* LabelPageBatch::createWithTexture(Texture2D* texture) {
    auto* batch = new (std::nothrow) LabelPageBatch();
    if (batch != nullptr && texture != nullptr && batch->initWithTexture(texture, DEFAULT_CAPACITY)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

void LabelPageBatch::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    log("a label takes no children from outside: the node is left as it was");
}

void LabelPageBatch::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
    log("a label takes no children from outside: the node is left as it was");
}

SpriteBatchNode* LabelPageBatch::addSpriteWithoutQuad(Sprite* /*sprite*/, int /*z*/, int /*tag*/) {
    log("a label takes no children from outside: the node is left as it was");
    return this;
}

}  // namespace tovik
