#pragma once
// The game's world hosted the way the round's scene hosts it, for tests and benchmarks: a
// scene with the sky, the character on its spring and the terrain (scenery, columns, birds),
// driven frame by frame through the same states (title screen, scroll-in, play) with the same
// order of steps, and touches given by the test. One GL context (640 x 960 pixels, one design
// point per pixel) is made for the whole process, the game's sprite sheets and sounds come from
// the built resources, and the game's documents go to a private home.
//
// The benchmarks host the same world (with SkyColour.cpp).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/ScratchDirectory.h"
#include "renderer/GLTestContext.h"
#include "scene/Objects/Background.h"
#include "scene/Objects/Bird.h"
#include "scene/Objects/Column.h"
#include "scene/Objects/Parabol.h"
#include "scene/Objects/Player.h"
#include "scene/Objects/Spring.h"
#include "scene/Objects/Terrain.h"
#include "scene/utils/GameRandom.h"
#include "settings/ScreenSetting.h"
#include "settings/Settings.h"
#include "sfx/GameSound.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Scheduler.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "JumpPlanner.h"

namespace game_testing {

constexpr int kWorldWidth = 640;
constexpr int kWorldHeight = 960;
constexpr float kFrameTime = 1.0f / 60;

// The process's GL context and game resources, made on first use (worldGL, null when no context
// can be had) and released once (releaseWorldGL). Effects are switched off: the world is tested
// silent; the sound gate has its own tests.
struct WorldShared {
    std::unique_ptr<tovik::testing::ScratchDirectory> home = std::make_unique<tovik::testing::ScratchDirectory>();
    tovik::testing::GLTestContext context;
    bool ready = false;
    WorldShared() {
        tovik::PlatformPaths::setHomeDirectory(home->path());
        tovik::PlatformPaths::setResourceDirectory(std::string(TOVIK_BUILD_DIR) + "/Resources");
        tovik::FileUtils::destroyInstance();
        std::string error;
        ready = context.setUp(kWorldWidth, kWorldHeight, &error);
        if (!ready) return;
        tovik::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(TOVIK_BUILD_DIR) +
                                                                        "/Resources/640x960/Object.plist");
        GameSound::getInstance()->setSoundEffectEnabled(false);
    }
};

inline WorldShared*& worldShared() {
    static WorldShared* shared = nullptr;
    return shared;
}

inline tovik::testing::GLTestContext* worldGL() {
    WorldShared*& shared = worldShared();
    if (shared == nullptr) shared = new WorldShared();
    return shared->ready ? &shared->context : nullptr;
}

// Ends the director while the context still exists and removes the private home. The context's
// host (and so the GL driver) stays to the end of the process, as the renderer tests keep theirs.
inline void releaseWorldGL() {
    WorldShared* shared = worldShared();
    if (shared == nullptr || !shared->home) return;
    if (shared->ready) shared->context.tearDown();
    shared->ready = false;
    tovik::PlatformPaths::setHomeDirectory("");
    shared->home.reset();
}

// The colour above the sky sprite: a layer of (131, 209, 217) of the given size, autoreleased.
// Made in its own source: the colour layer's header can't yet share a file with the sprite's.
tovik::Node* makeSkyColour(float width, float height);

// Picks the theme the next world is built in, through the settings' own rule.
inline void chooseTheme(int theme) {
    Settings* settings = Settings::getInstance();
    while (settings->getBackground() != theme) settings->setBackground();
}

// FNV-1a over the bytes of values.
class StateHash {
public:
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            _value ^= bytes[i];
            _value *= 1099511628211ull;
        }
    }
    void add(float value) { add(&value, sizeof value); }
    void add(int value) { add(&value, sizeof value); }
    uint64_t value() const { return _value; }

private:
    uint64_t _value = 14695981039346656037ull;
};

class World {
public:
    enum State { Home, ScrollIn, Playing };

    // Built on the title screen, as a new round is; the caller seeds the game's generator first.
    World() {
        const tovik::Size visible = ScreenSetting::visibleSize();
        scene = tovik::Scene::create();
        scene->retain();
        scene->onEnter();
        const int theme = Settings::getInstance()->getBackground();

        tovik::Node* skyColour = makeSkyColour(visible.width, 1.5f * visible.height);
        skyColour->setPosition(0, visible.height - 10);
        scene->addChild(skyColour, 0);
        tovik::Sprite* sky = tovik::Sprite::createWithSpriteFrameName(Background::themePrefix(theme) + "sky.png");
        sky->setAnchorPoint(tovik::Vec2(0, 1));
        sky->setScaleX(static_cast<float>(1.5 * visible.width / sky->getContentSize().width));
        sky->setPosition(-200, visible.height + 10);
        scene->addChild(sky, 0);

        player = Player::create();
        player->setAnchorPoint(tovik::Vec2(0.5f, 0.5f));
        scene->addChild(player, 8);
        player->addSpring();
        terrain = new Terrain(scene, player);
        player->setPos(visible.width / 2, terrain->getHeightAt(0) + player->getHeight() / 2);
    }
    ~World() {
        delete terrain;
        scene->onExit();
        scene->release();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Leaves the title screen: the time without a touch starts again.
    void startGame() {
        player->resetTimeWait();
        state = ScrollIn;
    }

    // One frame: the running actions first (as the director steps them), then the scene's step.
    void frame(float dt = kFrameTime) {
        tovik::Director::getInstance()->getScheduler()->update(dt);
        step(dt);
    }

    // The round scene's own step of one frame.
    void step(float dt) {
        terrain->movingCloud();
        switch (state) {
            case Home:
                player->idle(dt);
                break;
            case ScrollIn:
                if (player->getPositionX() > 203) {
                    player->setPos(player->getPositionX() - 4, terrain->getHeightAt(0) + player->getHeight() / 2);
                    terrain->movingBackground(4);
                    terrain->movingColumn(true, 4);
                } else {
                    player->setPos(200, terrain->getHeightAt(0) + player->getHeight() / 2);
                    state = Playing;
                }
                break;
            case Playing:
                if (player->getPositionX() < -(player->getWidth() / 2) ||
                    player->getPositionY() < -(player->getHeight() / 2)) {
                    over = true;
                }
                score += terrain->getScore();
                player->update(dt);
                terrain->update(dt);
                break;
        }
    }

    void touchBegan() {
        if (state == Playing) player->onTouchBegin();
    }
    void touchEnded() {
        if (state == Playing) player->onTouchEnded();
    }

    // Everything that moves, in a fixed order.
    void hashInto(StateHash& hash) const {
        hash.add(static_cast<int>(state));
        hash.add(score);
        hash.add(player->getPositionX());
        hash.add(player->getPositionY());
        hash.add(static_cast<int>(player->getState()));
        hash.add(player->getJumpCount());
        hash.add(player->getSpring()->getPositionX());
        hash.add(player->getSpring()->getPositionY());
        hash.add(player->getSpring()->getScaleBody());
        for (Column* column : terrain->getColumns()) {
            hash.add(column->getPositionX());
            hash.add(column->getTop());
            hash.add(column->getTag());
        }
        for (Bird* bird : terrain->getBirds()) {
            hash.add(bird->getPositionX());
            hash.add(bird->getPositionY());
            hash.add(static_cast<int>(bird->getState()));
        }
        const Background* background = terrain->getBackground();
        for (tovik::Sprite* list : {background->getMountain1(), background->getMountain2(), background->getWindmill()}) {
            hash.add(list->getPositionX());
        }
        for (const auto* sprites : {&background->getClouds(), &background->getTrees(), &background->getWater()}) {
            for (tovik::Sprite* sprite : *sprites) {
                hash.add(sprite->getPositionX());
                hash.add(sprite->getPositionY());
                hash.add(sprite->getScaleX());
            }
        }
    }

    tovik::Scene* scene = nullptr;
    Player* player = nullptr;
    Terrain* terrain = nullptr;
    State state = Home;
    int score = 0;
    bool over = false;
};

// The jump's flight and the next column come from the player program's planner, which flies
// each hold as a round does.
using player_tool::framesToLand;
using player_tool::nextColumn;

// The hold, from 0 to 0.6 s in whole frames, whose jump lands on the next column nearest its
// middle; -1 when none does.
inline int holdToReach(const World& world) {
    Column* target = nextColumn(*world.terrain);
    if (target == nullptr) return -1;
    const Player* player = world.player;
    const float fromTop = player->getSpring()->getPositionY();
    int best = -1;
    float bestDistance = 0;
    for (int hold = 0; hold <= 36; ++hold) {
        const int frames = framesToLand(player->getPositionX(), fromTop, target->getBox(), hold,
                                        player->getWidth(), player->getHeight());
        if (frames < 0) continue;
        const float speed =
            (hold >= 36 ? 1.0f : hold / 36.0f) * Player::kLaunchSpeedRange + Player::kMinLaunchSpeed;
        const float landedAt = player->getPositionX() + speed * Player::kSin20 * kFrameTime * frames;
        const float distance = std::abs(landedAt - target->getBox().getMidX());
        if (best < 0 || distance < bestDistance) {
            best = hold;
            bestDistance = distance;
        }
    }
    return best;
}

// Plays the round: whenever the character stands ready, it holds for the time that reaches the
// next column, then releases.
class Autopilot {
public:
    explicit Autopilot(World& world) : _world(world) {}

    // Touches for the coming frame; false once no hold reaches the next column.
    bool beforeFrame() {
        if (_world.state != World::Playing) return true;
        if (_releaseIn > 0) {
            if (--_releaseIn == 0) _world.touchEnded();
            return true;
        }
        if (_world.player->getState() != Player::Ready || _world.player->isTouching()) return true;
        const int hold = holdToReach(_world);
        if (hold < 0) return false;
        _world.touchBegan();
        if (hold == 0) {
            _world.touchEnded();
        } else {
            _releaseIn = hold;
        }
        ++jumps;
        return true;
    }

    // The next beforeFrame chooses a hold (the costly part of playing).
    bool wantsToChoose() const {
        return _world.state == World::Playing && _releaseIn == 0 && _world.player->getState() == Player::Ready &&
               !_world.player->isTouching();
    }

    // The finger goes up before the next frame.
    bool releasesNextFrame() const { return _releaseIn == 1; }

    int jumps = 0;

private:
    World& _world;
    int _releaseIn = 0;
};

}  // namespace game_testing
