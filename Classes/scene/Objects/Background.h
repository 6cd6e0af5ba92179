#pragma once
// The scenery behind the columns, in the theme of the scene: land, two mountains, a windmill,
// the sign and trees, clouds and three layers of water. Its sprites go straight into the scene;
// the lists below retain the ones that move. The layers scroll at their own fraction of the
// columns' scroll, so the world looks deep:
//
//   clouds 1/2.5 (plus a drift of 0.2 per frame), mountains 1/2, windmill, sign and trees 2/3,
//   land fixed, water 1.
//
// Clouds, trees and water tiles are made at the right edge as old ones leave at the left;
// mountains and the windmill are reused forever. Owned by the terrain.

#include "tovik/base/Vector.h"
#include "tovik/2d/Sprite.h"

namespace tovik {
class Scene;
class SpriteFrameCache;
}  // namespace tovik

class Background {
public:
    explicit Background(tovik::Scene* scene);

    void init(tovik::Scene* scene);
    void createCloud();
    void createWater();
    void createTree();

    // One frame of the columns scrolling dx points to the left.
    void movingBackground(float dx);
    void movingCloud(float dx);
    // Rocks the water layers between their marks; every tile of a layer keeps the same height.
    void animateWater(float step);

    // The theme's frame-name prefix: "1", "2" or "3".
    static std::string themePrefix(int theme);

    tovik::Sprite* getMountain1() const { return _mountain1; }
    tovik::Sprite* getMountain2() const { return _mountain2; }
    tovik::Sprite* getWindmill() const { return _windmillBody; }
    tovik::Sprite* getWindmillCap() const { return _windmillCap; }
    tovik::Sprite* getLand() const { return _land; }
    const tovik::Vector<tovik::Sprite*>& getClouds() const { return _clouds; }
    const tovik::Vector<tovik::Sprite*>& getTrees() const { return _trees; }
    const tovik::Vector<tovik::Sprite*>& getWater() const { return _water; }
    float getLandTop() const { return _landTop; }

private:
    tovik::Sprite* themed(const std::string& name) const;
    void turnWindmill();

    tovik::SpriteFrameCache* _frameCache = nullptr;
    tovik::Scene* _scene = nullptr;
    tovik::Sprite* _mountain1 = nullptr;
    tovik::Sprite* _mountain2 = nullptr;
    tovik::Sprite* _windmillBody = nullptr;
    tovik::Sprite* _windmillCap = nullptr;
    tovik::Sprite* _land = nullptr;
    tovik::Vector<tovik::Sprite*> _clouds;
    tovik::Vector<tovik::Sprite*> _trees;
    tovik::Vector<tovik::Sprite*> _water;
    float _landTop = 0;
    bool _rising[3] = {true, true, true};
    std::string _prefix;
};
