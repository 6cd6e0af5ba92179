#pragma once
// The moving-sprite field the sprite benchmarks measure: `count` sprites of the engine's built-in
// 2 x 2 white texture laid on a grid of 61 columns, one point apart from (2, 2), so that all of
// them stay on a 64 x 64 window (a grid of more than 61 x 61 sprites lays the rest over it again).

#include <vector>

#include "tovik/2d/Sprite.h"

namespace tovik {
namespace testing {

// Adds the sprites to `parent` (autoreleased; parent keeps them) and returns them in order.
inline std::vector<tovik::Sprite*> addSpriteGrid(tovik::Node* parent, int count) {
    std::vector<tovik::Sprite*> sprites;
    sprites.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        tovik::Sprite* sprite = tovik::Sprite::create();
        sprite->setTextureRect(tovik::Rect(0, 0, 2, 2));
        sprite->setPosition(static_cast<float>(i % 61) + 2, static_cast<float>((i / 61) % 61) + 2);
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    return sprites;
}

}  // namespace testing
}  // namespace tovik
