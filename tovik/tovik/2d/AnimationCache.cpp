/*
 * Keeps one shared cache, made on the first getInstance; destroyInstance releases it and clears
 * the pointer, so a later getInstance makes a fresh one.
 */
#include "tovik/2d/AnimationCache.h"

#include <new>

namespace tovik {

namespace {
AnimationCache* s_sharedAnimationCache = nullptr;
}  // namespace

AnimationCache* AnimationCache::getInstance() {
    if (s_sharedAnimationCache == nullptr) {
        // A failed allocation leaves this null, so the next call tries again.
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedAnimationCache != nullptr) {
        s_sharedAnimationCache->release();
        s_sharedAnimationCache = nullptr;
    }
}

}  // namespace tovik
