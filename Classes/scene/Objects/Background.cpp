/*
 * Builds and scrolls the layered scenery. init creates every piece once, using the theme prefix
 * read from the settings. movingBackground takes the columns' scroll and moves each layer at its
 * own fraction of it. It leapfrogs the mountains, sends the windmill back to the right, and makes
 * a tree, water tile or cloud once the last one has come on screen. Sprites far enough past the
 * left edge are removed from the scene and from their list in the same step. animateWater rocks
 * the water up and down, separately from the scrolling.
 */
#include "scene/Objects/Background.h"

#include "scene/utils/GameRandom.h"
#include "scene/utils/UtilsGame.h"
#include "settings/ScreenSetting.h"
#include "settings/Settings.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/RotateBy.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/SpriteFrameCache.h"

namespace {

// A draw / 2^31: a value in [0, 1).
float unitRandom() { return static_cast<float>(GameRandom::next() / 2147483648.0); }

// Multipliers of animateWater's step, indexed by a sprite's place (0, 1 or 2) within its water
// tile.
constexpr double kWaterSpeed[3] = {1.0, 1.2, 1.3};
constexpr int kMaxStartWaterTiles = 16;

}  // namespace

// Settings count themes from 0 while frame names start at "1": theme 0 gives frame names such as
// "1land.png".
std::string Background::themePrefix(int theme) { return std::to_string(theme + 1); }

Background::Background(tovik::Scene* scene) { init(scene); }

// Every themed frame name is the prefix followed by the base name, so init must set _prefix before
// the first call.
tovik::Sprite* Background::themed(const std::string& name) const {
    return tovik::Sprite::createWithSpriteFrameName(_prefix + name);
}

// Spins the cap 10 degrees every 0.6 to 0.7 seconds without end; the random duration gives each
// pass of the windmill its own speed. movingBackground stops the previous spin before calling this
// again.
void Background::turnWindmill() {
    _windmillCap->runAction(tovik::RepeatForever::create(tovik::RotateBy::create(0.6f + unitRandom() / 10, 10)));
}

void Background::init(tovik::Scene* scene) {
    _frameCache = tovik::SpriteFrameCache::getInstance();
    _scene = scene;
    // The prefix is fixed here for the life of this background; a later change of the setting does
    // not reach it.
    _prefix = themePrefix(Settings::getInstance()->getBackground());
    const tovik::Size visible = ScreenSetting::visibleSize();

    _land = themed("land.png");
    _land->setAnchorPoint(tovik::Vec2(0, 0));
    // Only the width is stretched, to 1.5 screen widths; starting at x = -200, the land's right
    // end is at 1.5 w - 200, which covers the screen while w is at least 400.
    _land->setScaleX(static_cast<float>(visible.width * 1.5 / _land->getContentSize().width));
    _land->setPosition(-200, 65);
    scene->addChild(_land, 5);
    // The land's unscaled height plus its y of 65: mountains, windmill, sign and trees all stand
    // relative to this line.
    _landTop = _land->getContentSize().height + 65;

    _mountain1 = themed("mountain.png");
    _mountain2 = themed("mountain.png");
    _mountain1->setAnchorPoint(tovik::Vec2(0, 0));
    _mountain2->setAnchorPoint(tovik::Vec2(0, 0));
    _mountain1->setPosition(-10, _landTop - 5);
    // The second mountain starts 2 points before the first one ends, so no seam shows;
    // movingBackground keeps the same overlap when it swaps them.
    _mountain2->setPosition(_mountain1->getPositionX() + _mountain1->getContentSize().width - 2, _landTop - 5);
    scene->addChild(_mountain1, 2);
    scene->addChild(_mountain2, 2);

    _windmillBody = tovik::Sprite::createWithSpriteFrameName("mill_body.png");
    _windmillCap = tovik::Sprite::createWithSpriteFrameName("mill_cap.png");
    const tovik::Size body = _windmillBody->getContentSize();
    // The cap is a child of the body, placed at its top centre 1 point down, so it moves with the
    // body and only its rotation is animated.
    _windmillCap->setPosition(body.width / 2, body.height - 1);
    _windmillBody->addChild(_windmillCap);
    turnWindmill();
    _windmillBody->setAnchorPoint(tovik::Vec2(0, 0));
    // Starts two to three screen widths to the right, so the windmill scrolls into view some time
    // after the round begins.
    _windmillBody->setPosition(UtilsGame::makeRand(2 * visible.width, 3 * visible.width), _landTop - 5);
    scene->addChild(_windmillBody, 3);

    createCloud();
    // Each tile starts 2 points before the end of the last: a tile no wider than that would never
    // reach the right edge, so the count ends the loop too (the widest screen takes four tiles).
    for (int tiles = 0; tiles < kMaxStartWaterTiles; ++tiles) {
        createWater();
        if (!(_water.back()->getPositionX() < visible.width)) break;
    }
    // The do-while always makes at least the sign. Trace: sign at x = 125, first tree at 50 to 80,
    // second at w - 150 to w - 100, all left of w; the next lands 200 to 400 past the last entry,
    // beyond w, so the loop stops after at most four calls.
    do {
        createTree();
    } while (_trees.back()->getPositionX() < visible.width);
}

void Background::createCloud() {
    const tovik::Size visible = ScreenSetting::visibleSize();
    // An odd draw picks cloud1, an even one cloud2.
    tovik::Sprite* cloud = themed(GameRandom::next() % 2 != 0 ? "cloud1.png" : "cloud2.png");
    cloud->setAnchorPoint(tovik::Vec2(0.5f, 1));
    float extra = 0;
    float x = 0;
    // With no last cloud, the row starts 0 to 150 points from the left. After a small cloud (scale
    // up to 0.7) the next can reach 0.9 and sits 200 to 350 points on; after a larger one it stays
    // between 0.4 and 0.6 and sits 300 to 350 on.
    tovik::Sprite* last = _clouds.back();
    if (last == nullptr) {
        x = UtilsGame::makeRand(0, 150);
        extra = unitRandom() * 0.5f;
    } else if (last->getScale() <= 0.7f) {
        extra = unitRandom() * 0.5f;
        x = last->getPositionX() + UtilsGame::makeRand(200, 350);
    } else {
        extra = unitRandom() / 5;
        x = last->getPositionX() + UtilsGame::makeRand(300, 350);
    }
    const float scale = 0.4f + extra;
    // Clouds of scale up to 0.6 go in the band 300 to 220 below the top, larger ones 190 to 100
    // below it; an extra of 0.3 gives scale 0.7 and the higher band.
    const float y = scale <= 0.6f ? UtilsGame::makeRand(visible.height - 300, visible.height - 220)
                                  : UtilsGame::makeRand(visible.height - 190, visible.height - 100);
    cloud->setScale(scale);
    cloud->setPosition(x, y);
    _clouds.pushBack(cloud);
    _scene->addChild(cloud, 1);
}

void Background::createWater() {
    tovik::Sprite* layer1 = themed("water1.png");
    tovik::Sprite* layer2 = themed("water2.png");
    tovik::Sprite* layer3 = themed("water3.png");
    layer1->setAnchorPoint(tovik::Vec2(0, 0));
    layer2->setAnchorPoint(tovik::Vec2(0, 0));
    // A tile is three sprites pushed in order, so layer k of every tile sits at an index equal to
    // k mod 3; animateWater and movingBackground rely on that layout.
    layer3->setAnchorPoint(tovik::Vec2(0, 0.6f));
    const tovik::Size width2 = layer2->getContentSize();
    if (_water.empty()) {
        layer1->setPosition(-10, 55);
        // The middle layer is shifted left by half its own width, so its seams fall between those
        // of the first layer.
        layer2->setPosition(layer1->getPositionX() - width2.width / 2, 55);
        layer3->setPosition(layer1->getPositionX(), 55);
    } else {
        // Index of the last tile's first layer. The new tile starts 2 points before that layer's
        // right end and copies each layer's current height, so a tile added mid-rock moves in step
        // with the rest.
        const ptrdiff_t last = _water.size() - 3;
        tovik::Sprite* previous1 = _water.at(last);
        layer1->setPosition(previous1->getPositionX() + previous1->getContentSize().width - 2,
                            previous1->getPositionY());
        layer2->setPosition(layer1->getPositionX() - width2.width / 2, _water.at(last + 1)->getPositionY());
        layer3->setPosition(layer1->getPositionX(), _water.at(last + 2)->getPositionY());
    }
    _water.pushBack(layer1);
    _water.pushBack(layer2);
    _water.pushBack(layer3);
    // Z orders 6, 10 and 11 put the water over the land (5) and over the sign and trees (3 and 4).
    _scene->addChild(layer1, 6);
    _scene->addChild(layer2, 10);
    _scene->addChild(layer3, 11);
}

void Background::createTree() {
    const tovik::Size visible = ScreenSetting::visibleSize();
    // The first entry is the sign, not a tree; the placement of later trees depends on how many
    // entries come before them.
    if (_trees.empty()) {
        tovik::Sprite* sign = tovik::Sprite::createWithSpriteFrameName("logo_quenlaris.png");
        sign->setAnchorPoint(tovik::Vec2(0, 0));
        sign->setPosition(125, _landTop - 25);
        _trees.pushBack(sign);
        _scene->addChild(sign, 4);
        return;
    }
    const float drawn = 0.6f + unitRandom() * 0.5f;
    float scale = drawn;
    tovik::Sprite* tree = themed("tree.png");
    tree->setAnchorPoint(tovik::Vec2(0, 0));
    const ptrdiff_t count = _trees.size();
    float x = 0;
    int z = 4;
    // The first real tree stands at the far left behind the sign (z 3) and is never smaller than
    // 0.8: a draw of 0.7 becomes 0.9.
    if (count == 1) {
        x = UtilsGame::makeRand(50, 80);
        if (scale < 0.8f) scale += 0.2f;
        z = 3;
    } else if (count == 2) {
        x = UtilsGame::makeRand(visible.width - 150, visible.width - 100);
    } else {
        x = _trees.back()->getPositionX() + UtilsGame::makeRand(200, 400);
    }
    tree->setScale(scale);
    tree->setPosition(x, _landTop - 5);
    _trees.pushBack(tree);
    _scene->addChild(tree, z);

    // Half the time, once there are three entries, an extra tree stands half its width to the
    // right. A draw up to 0.8 makes it a third larger (0.75 gives 1.0), a larger draw a third
    // smaller (0.9 gives 0.6).
    if (GameRandom::next() % 2 != 0 && _trees.size() >= 3) {
        tovik::Sprite* second = themed("tree.png");
        second->setAnchorPoint(tovik::Vec2(0, 0));
        second->setScale(drawn <= 0.8f ? drawn * 4 / 3 : drawn * 2 / 3);
        second->setPosition(x + second->getContentSize().width / 2, _landTop - 5);
        _trees.pushBack(second);
        _scene->addChild(second, 4);
    }
}

void Background::movingBackground(float dx) {
    const tovik::Size visible = ScreenSetting::visibleSize();

    // Mountains move at half the scroll; once one is wholly past the left edge it jumps to 2
    // points before the other's right end, so the pair leapfrog forever.
    const double half = dx / 2.0;
    _mountain1->setPositionX(static_cast<float>(_mountain1->getPositionX() - half));
    _mountain2->setPositionX(static_cast<float>(_mountain2->getPositionX() - half));
    if (_mountain1->getPositionX() < -_mountain1->getContentSize().width) {
        _mountain1->setPositionX(_mountain2->getPositionX() + _mountain2->getContentSize().width - 2);
    } else if (_mountain2->getPositionX() < -_mountain2->getContentSize().width) {
        _mountain2->setPositionX(_mountain1->getPositionX() + _mountain1->getContentSize().width - 2);
    }

    const double twoThirds = 2.0 * dx / 3.0;
    // Tested before moving: once wholly off the left, the windmill is sent 2 to 4 screen widths
    // right and its spin restarted at a fresh speed.
    if (_windmillBody->getPositionX() < -_windmillBody->getContentSize().width) {
        _windmillBody->setPositionX(UtilsGame::makeRand(2 * visible.width, 4 * visible.width));
        _windmillCap->stopAllActions();
        turnWindmill();
    }
    _windmillBody->setPositionX(static_cast<float>(_windmillBody->getPositionX() - twoThirds));

    // A new tree is made as soon as the last entry is on screen, before the loop, so it moves in
    // this same frame.
    if (_trees.back()->getPositionX() < visible.width) createTree();
    // Erasing at i shifts the next entry into i, so i advances only when nothing was erased. Trees
    // are removed only at twice their width past the left edge, so scaled sprites leave the screen
    // wholly first.
    for (ptrdiff_t i = 0; i < _trees.size();) {
        tovik::Sprite* tree = _trees.at(i);
        tree->setPositionX(static_cast<float>(tree->getPositionX() - twoThirds));
        if (tree->getPositionX() < -2 * tree->getContentSize().width) {
            tree->removeFromParentAndCleanup(true);
            _trees.erase(i);
        } else {
            ++i;
        }
    }

    // Index size - 2 is the last tile's middle layer, half a width left of its first layer, so a
    // new tile comes sooner than a test on the first layer would bring it.
    if (_water.at(_water.size() - 2)->getPositionX() < visible.width) createWater();
    // Water moves at the full scroll; the third layer copies the first layer's new x instead of
    // taking its own step.
    for (ptrdiff_t i = 0; i + 2 < _water.size();) {
        tovik::Sprite* layer1 = _water.at(i);
        tovik::Sprite* layer2 = _water.at(i + 1);
        tovik::Sprite* layer3 = _water.at(i + 2);
        layer1->setPositionX(layer1->getPositionX() - dx);
        layer2->setPositionX(layer2->getPositionX() - dx);
        layer3->setPositionX(layer1->getPositionX());
        if (layer1->getPositionX() < -layer1->getContentSize().width) {
            layer1->removeFromParentAndCleanup(true);
            layer2->removeFromParentAndCleanup(true);
            layer3->removeFromParentAndCleanup(true);
            // A tile is removed whole once its first layer is off the left; erasing the highest
            // index first keeps i and i + 1 pointing at the right sprites.
            _water.erase(i + 2);
            _water.erase(i + 1);
            _water.erase(i);
        } else {
            i += 3;
        }
    }

    // Clouds move at 1/2.5 of the scroll: a scroll of 5 moves them 2 points.
    movingCloud(dx / 2.5f);
}

void Background::movingCloud(float dx) {
    // Same make-then-move pattern as the trees: a new cloud once the last is on screen, removal at
    // twice its width past the left.
    if (_clouds.back()->getPositionX() < ScreenSetting::visibleSize().width) createCloud();
    for (ptrdiff_t i = 0; i < _clouds.size();) {
        tovik::Sprite* cloud = _clouds.at(i);
        cloud->setPositionX(cloud->getPositionX() - dx);
        if (cloud->getPositionX() < -2 * cloud->getContentSize().width) {
            cloud->removeFromParentAndCleanup(true);
            _clouds.erase(i);
        } else {
            ++i;
        }
    }
}

void Background::animateWater(float step) {
    if (_water.empty()) return;
    // The water sinks until it is below 65 minus a third of the first sprite's height, then rises
    // until it is above 60. Each layer has one direction flag for all its tiles, and tiles share
    // heights, so the whole layer turns together.
    const float low = 65 - _water.at(0)->getContentSize().height / 3;
    const float high = 60;
    for (int layer = 0; layer < 3; ++layer) {
        // Layers move at 1, 1.2 and 1.3 times step, so they drift out of phase with one another.
        const float move = static_cast<float>(step * kWaterSpeed[layer]);
        for (ptrdiff_t i = layer; i < _water.size(); i += 3) {
            tovik::Sprite* sprite = _water.at(i);
            const float y = sprite->getPositionY();
            if (y < low) {
                _rising[layer] = true;
            } else if (y > high) {
                _rising[layer] = false;
            }
            sprite->setPositionY(_rising[layer] ? y + move : y - move);
        }
    }
}
