#include "tovik/2d/TransitionFade.h"

#include <new>

#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Sequence.h"

namespace tovik {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new (std::nothrow) TransitionFade();
    if (transition != nullptr && transition->initWithDuration(duration, scene, color)) {
        transition->autorelease();
        return transition;
    }
    // A transition without its scenes would fail at its first frame; better none at all.
    delete transition;
    return nullptr;
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B::BLACK);
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(duration, scene)) {
        return false;
    }
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    // The transition is running, so the layer enters at once.
    addChild(layer, 2, kSceneFade);
    Node* fade = getChildByTag(kSceneFade);
    if (fade == nullptr) {
        return;
    }
    fade->runAction(Sequence::create(FadeIn::create(_duration / 2),
                                     CallFunc::create(this, callfunc_selector(TransitionScene::hideOutShowIn)),
                                     FadeOut::create(_duration / 2),
                                     CallFunc::create(this, callfunc_selector(TransitionScene::finish)), nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    if (Node* fade = getChildByTag(kSceneFade)) {
        // The sequence has ended unless the transition was cut short; then its callbacks, which
        // hold the transition, must not stay behind in the action manager.
        fade->stopAllActions();
    }
    removeChildByTag(kSceneFade, false);
}

}  // namespace tovik
