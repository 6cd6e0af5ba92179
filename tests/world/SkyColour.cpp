/*
 * Builds a fully opaque solid-colour layer covering the given width and height.
 */
#include "tovik/2d/LayerColor.h"

namespace game_testing {

tovik::Node* makeSkyColour(float width, float height) {
    return tovik::LayerColor::create(tovik::Color4B(131, 209, 217, 255), width, height);
}

}  // namespace game_testing
