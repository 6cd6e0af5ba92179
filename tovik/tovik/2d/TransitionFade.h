#pragma once
// A transition that fades the outgoing scene into a colour over the first half of its duration
// and the colour out again over the incoming scene in the second half.
//
// The colour is a window-sized colour layer, the transition's child (so drawn above both
// scenes), made on entering and removed on leaving. Its action sequence drives the switch:
// fade in, show the incoming scene instead of the outgoing one, fade out, finish.

#include "tovik/2d/TransitionScene.h"
#include "tovik/math/Color3B.h"
#include "tovik/math/Color4B.h"

namespace tovik {

class TransitionFade : public TransitionScene {
public:
    // The colour layer's tag among the transition's children.
    static constexpr int kSceneFade = static_cast<int>(0xFADEFADE);

    // Null when the transition can't be made (a null scene, or the scene already running).
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    // Through black.
    static TransitionFade* create(float duration, Scene* scene);

    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionFade() = default;
    ~TransitionFade() override = default;

    // The fade colour, with alpha 0: the layer starts transparent.
    Color4B _color;
};

}  // namespace tovik
