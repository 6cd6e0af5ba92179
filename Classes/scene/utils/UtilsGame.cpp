#include "scene/utils/UtilsGame.h"

#include <cstdio>

#include "scene/utils/GameRandom.h"
#include "tovik/2d/Animation.h"
#include "tovik/2d/SpriteFrameCache.h"

float UtilsGame::makeRand(float lo, float hi) {
    const float span = hi - lo + 1.0f;
    // A span outside the 32-bit range (or not a number) has no integer count to draw from;
    // converting it would be undefined.
    if (!(span > -2147483648.0f && span < 2147483648.0f)) return lo;
    const int n = static_cast<int>(span);
    if (n == 0) return lo;
    return static_cast<float>(GameRandom::next() % n) + lo;
}

float UtilsGame::makeRandStep(float lo, float hi, int steps) {
    if (steps < 1) return lo;
    // steps + 1 in 64 bits: the largest int still has a next value.
    const long long choices = static_cast<long long>(steps) + 1;
    const long long pick = static_cast<long long>(GameRandom::next()) % choices;
    return lo + static_cast<float>(pick) * ((hi - lo) / static_cast<float>(steps));
}

int UtilsGame::makeRandTo(int n) {
    if (n == 0) return 0;
    return GameRandom::next() % n;
}

tovik::Animation* UtilsGame::createAnimation(int from, int to, std::string prefix, float delay) {
    tovik::Animation* animation = tovik::Animation::create();
    animation->setDelayPerUnit(delay);
    tovik::SpriteFrameCache* cache = tovik::SpriteFrameCache::getInstance();
    const int step = to < from ? -1 : 1;
    char name[100];
    for (long long i = from;; i += step) {
        std::snprintf(name, sizeof name, "%s%lld.png", prefix.c_str(), i);
        // A frame missing from the cache would leave an empty frame for the animation to show.
        if (tovik::SpriteFrame* frame = cache->getSpriteFrameByName(name)) animation->addSpriteFrame(frame);
        if (i == to) break;
    }
    return animation;
}
