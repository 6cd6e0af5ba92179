#pragma once
// A scene that stands in for the running scene while it shows the change from the outgoing scene
// to the incoming one, then asks the director to replace it with the incoming scene.
//
// The two scenes are not its children: draw visits them itself, so the transition's own children
// (a fade's colour layer) draw on top of both. The director knows transitions: switching to one
// leaves the outgoing scene running, and switching from one to its incoming scene does not enter
// that scene again. The transition passes the life-cycle calls on instead: entering it enters the
// incoming scene and starts the outgoing one's exit; leaving it finishes both. The event
// dispatcher is off from the transition's onEnter to its onExit, so no touch reaches either
// scene. A transition serves one switch and holds one reference to each scene.

#include "tovik/2d/Scene.h"

namespace tovik {

class TransitionScene : public Scene {
public:
    // False for a null scene, and for the scene already running: a scene can't replace itself
    // through a transition, since it would be left exited once the transition ends.
    bool initWithDuration(float duration, Scene* scene);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void onEnter() override;
    void onExit() override;
    // Also cleans the outgoing scene up when the switch that ends the transition asked for it.
    void cleanup() override;

    // The incoming scene is drawn after the outgoing one; kinds may reverse that.
    virtual void sceneOrder();

    // Resets both scenes' placement, shows the incoming scene only and, at the next scheduler
    // update, hands over to it.
    void finish();
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

protected:
    TransitionScene() = default;
    ~TransitionScene() override;

    // Runs once, from the scheduler: the director replaces the transition by the incoming scene.
    void setNewScene(float dt);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
};

}  // namespace tovik
