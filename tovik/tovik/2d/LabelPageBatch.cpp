/*
 * Creates autoreleased page batches and refuses outside children, as nodes or quadless sprites,
 * logging each refusal as a label does.
 */
#include "tovik/2d/LabelPageBatch.h"

#include <new>

#include "tovik/2d/Label.h"

namespace tovik {

LabelPageBatch* LabelPageBatch::createWithTexture(Texture2D* texture) {
    auto* batch = new (std::nothrow) LabelPageBatch();
    // A null texture skips init; the batch is then deleted and null returned.
    if (batch != nullptr && texture != nullptr && batch->initWithTexture(texture, DEFAULT_CAPACITY)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

void LabelPageBatch::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    Label::logChildRefused();
}

void LabelPageBatch::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
    Label::logChildRefused();
}

SpriteBatchNode* LabelPageBatch::addSpriteWithoutQuad(Sprite* /*sprite*/, int /*z*/, int /*tag*/) {
    Label::logChildRefused();
    // Returns itself, as a successful call would.
    return this;
}

}  // namespace tovik
