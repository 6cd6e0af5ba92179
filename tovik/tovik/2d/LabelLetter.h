#pragma once
// The sprite Label::getLetter hands out for one letter. It sits in a batch whose quads the label
// lays out itself, one per letter: a child would join that atlas over another letter's quad, so
// it takes none.
#include <string>

#include "tovik/2d/Sprite.h"

namespace tovik {

class LabelLetter : public Sprite {
public:
    // Autoreleased, or null when it can't be made.
    static LabelLetter* create(Texture2D* texture, const Rect& rect);

    // Refused, by any form of addChild, and logged as a label logs it.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Sprite::addChild;

protected:
    LabelLetter() = default;
    ~LabelLetter() override = default;
};

}  // namespace tovik
