#pragma once
// The plain scene the shell's overlay pictures are drawn over: a sky, a ground 220 points high
// and one column standing on it, in flat colours, so that whatever the overlay adds (banners,
// sheets, the promotion page) stands out from a known background.

#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Scene.h"

namespace tovik {
namespace testing {

// A frame of width x height points; autoreleased.
inline tovik::Scene* createSkyGroundColumnScene(float width, float height) {
    tovik::Scene* scene = tovik::Scene::create();
    scene->addChild(tovik::LayerColor::create(tovik::Color4B(110, 180, 235, 255), width, height));
    scene->addChild(tovik::LayerColor::create(tovik::Color4B(70, 140, 60, 255), width, 220));
    tovik::LayerColor* column = tovik::LayerColor::create(tovik::Color4B(120, 90, 60, 255), 120, 260);
    column->setPosition(260, 220);
    scene->addChild(column);
    return scene;
}

}  // namespace testing
}  // namespace tovik
