#pragma once
// The batch of one further page of a label's font atlas. The label lays its quads out itself, one
// per letter on that page, and draws them: a child would join that atlas over another letter's
// quad, so, like the label, it takes none from outside. The letter sprites getLetter hands out
// join it through the batch's own registration, which only the label calls.
#include <string>

#include "tovik/2d/SpriteBatchNode.h"

namespace tovik {

class LabelPageBatch : public SpriteBatchNode {
public:
    // Autoreleased, or null when it can't be made.
    static LabelPageBatch* createWithTexture(Texture2D* texture);

    // Refused, by any form of addChild and by addSpriteWithoutQuad, and logged as a label logs it.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using SpriteBatchNode::addChild;
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int z, int tag) override;

protected:
    LabelPageBatch() = default;
    ~LabelPageBatch() override = default;
};

}  // namespace tovik
