#pragma once
// Animations by name. Only the lookup is used: nothing adds animations, so it finds none.
#include <string>

#include "tovik/2d/Animation.h"
#include "tovik/base/Map.h"
#include "tovik/base/Ref.h"

namespace tovik {

class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    // The named animation, or null.
    Animation* getAnimation(const std::string& name) const { return _animations.at(name); }

protected:
    AnimationCache() = default;

private:
    Map<std::string, Animation*> _animations;
};

}  // namespace tovik
