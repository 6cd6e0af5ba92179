/*
 * Tries each hold on fresh spring, sprite and curve objects, so the running scene's own objects
 * are never stepped. holdToReach and holdToMiss both find the target with nextColumn and feed
 * framesToLand the character's x, its spring's y and its size. Each of them then picks a hold from
 * the per-hold results.
 */
#include "JumpPlanner.h"

#include <cmath>

#include "scene/MainScene.h"
#include "scene/Objects/Column.h"
#include "scene/Objects/Parabol.h"
#include "scene/Objects/Player.h"
#include "scene/Objects/Spring.h"
#include "scene/Objects/Terrain.h"
#include "tovik/2d/Sprite.h"

namespace player_tool {

namespace {

// One tick of a 60 Hz round. The spring and the curve are both stepped by it, so a hold counts
// frames.
constexpr float kFrameTime = 1.0f / 60;

}  // namespace

int framesToLand(float x, float fromTop, const tovik::Rect& target, int holdFrames, float pw, float ph,
                 float* landedAt) {
    Spring* spring = Spring::create();
    for (int i = 0; i < holdFrames; ++i) {
        // Compression stops once the spring can't scale down further, so any longer hold gives the
        // same launch speed.
        if (spring->isCanScaleDown()) spring->scaleDown(kFrameTime);
    }
    // A smaller body scale launches faster. For example, scale 1 gives kMinLaunchSpeed, and scale
    // 0.5 adds half of kLaunchSpeedRange.
    const float speed = (1 - spring->getScaleBody()) * Player::kLaunchSpeedRange + Player::kMinLaunchSpeed;
    tovik::Sprite* body = tovik::Sprite::create();
    body->setPosition(x, fromTop + spring->getMaxY() + ph / 2);
    Parabol* curve = Parabol::create(Player::kGravityCoefficient, speed * Player::kCos20, 0, speed * Player::kSin20,
                                     Parabol::FromStart);
    curve->startWithTarget(body);
    float scrolled = 0;
    for (int frame = 1; frame < 600; ++frame) {
        curve->step(kFrameTime);
        curve->stepY();
        // The character never moves sideways. Instead the column's box is shifted left by the
        // distance the curve has covered so far.
        scrolled += curve->getSpeed() * kFrameTime;
        const tovik::Rect box(target.origin.x - scrolled, target.origin.y, target.size.width, target.size.height);
        const tovik::Rect character(x - pw / 2, body->getPositionY() - ph / 2, pw, ph);
        // The character's top is below y 0, so it has fallen.
        if (character.getMaxY() < 0) return -1;
        if (!character.intersectsRect(box)) {
            // The column lies wholly to the left of the character, so no later frame can reach it.
            if (box.getMaxX() < character.getMinX()) return -1;
            continue;
        }
        // The column's left edge falls 5 to 15 points inside the character's right side, with the
        // character's bottom more than 5 below the column top: the character hits the column's
        // side.
        if (box.getMinX() > character.getMaxX() - 15 && box.getMinX() < character.getMaxX() - 5 &&
            character.getMinY() + 5 < box.getMaxY()) {
            return -1;
        }
        // Landing needs the curve to be falling, with more than 15 points of overlap on each side.
        // Any other overlapping frame just continues.
        if (curve->isFallDown() && character.getMaxX() - 15 > box.getMinX() &&
            character.getMinX() + 15 < box.getMaxX()) {
            // For example, x 100, scrolled 250 and a column at x 300 give landedAt 50.
            if (landedAt != nullptr) *landedAt = x + scrolled - target.origin.x;
            return frame;
        }
    }
    return -1;
}

Column* nextColumn(const Terrain& terrain) {
    for (Column* column : terrain.getColumns()) {
        // The first column in the terrain's order that carries the Ahead tag is taken.
        if (column->getTag() == Ahead) return column;
    }
    return nullptr;
}

int JumpPlanner::holdToReach(MainScene* scene) {
    Column* target = nextColumn(*scene->getTerrain());
    if (target == nullptr) return -1;
    const Player* player = scene->getPlayer();
    const tovik::Rect box = target->getBox();
    int best = -1;
    float bestDistance = 0;
    for (int hold = 0; hold <= kLongestHold; ++hold) {
        float landedAt = 0;
        if (framesToLand(player->getPositionX(), player->getSpring()->getPositionY(), box, hold, player->getWidth(),
                         player->getHeight(), &landedAt) < 0) {
            continue;
        }
        // For example, a column 80 wide with landedAt 30 gives a distance of 10.
        const float distance = std::abs(landedAt - box.size.width / 2);
        // Only a strictly smaller distance replaces the best, so ties keep the shorter hold.
        if (best < 0 || distance < bestDistance) {
            best = hold;
            bestDistance = distance;
        }
    }
    return best;
}

int JumpPlanner::holdToMiss(MainScene* scene) {
    Column* target = nextColumn(*scene->getTerrain());
    // With no column to test, a hold of 0 frames is returned.
    if (target == nullptr) return 0;
    const Player* player = scene->getPlayer();
    // Holds are tried from 0 upward, so the shortest hold that fails to land is the one returned.
    for (int hold = 0; hold <= kLongestHold; ++hold) {
        float landedAt = 0;
        if (framesToLand(player->getPositionX(), player->getSpring()->getPositionY(), target->getBox(), hold,
                         player->getWidth(), player->getHeight(), &landedAt) < 0) {
            return hold;
        }
    }
    return -1;
}

}  // namespace player_tool
