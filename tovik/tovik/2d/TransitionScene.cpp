/*
 * Runs the base transition between two scenes. initWithDuration retains the incoming scene and the
 * running scene, or a new empty one at launch. draw visits both in the order sceneOrder set, and
 * the life-cycle overrides pass enter and exit on to them. A subclass's actions call hideOutShowIn
 * and finish; finish schedules setNewScene, which asks the scene context to replace the transition
 * with the incoming scene. The destructor drops the two references taken at init.
 */
#include "tovik/2d/TransitionScene.h"

#include "tovik/2d/SceneContext.h"
#include "tovik/base/EventDispatcher.h"

namespace tovik {

TransitionScene::~TransitionScene() {
    // initWithDuration can fail before either scene is retained, so either pointer may still be
    // null here.
    if (_inScene != nullptr) {
        _inScene->release();
    }
    if (_outScene != nullptr) {
        _outScene->release();
    }
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    SceneContext* context = SceneContext::get();
    if (scene == nullptr || scene == context->getRunningScene() || !Scene::init()) {
        return false;
    }
    _duration = duration;
    _inScene = scene;
    _inScene->retain();
    _outScene = context->getRunningScene();
    if (_outScene == nullptr) {
        // At launch nothing runs: the change starts from an empty scene.
        _outScene = Scene::create();
    }
    _outScene->retain();
    // Called once both scenes are set, so an override can use them.
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() { _isInSceneOnTop = true; }

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // With the incoming scene on top, the outgoing one is visited first and so drawn under it.
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* second = _isInSceneOnTop ? _inScene : _outScene;
    if (first != nullptr) {
        first->visit(renderer, transform, flags);
    }
    if (second != nullptr) {
        second->visit(renderer, transform, flags);
    }
}

void TransitionScene::finish() {
    for (Scene* scene : {_inScene, _outScene}) {
        if (scene == nullptr) {
            continue;
        }
        // Resets placement so that changes a subclass made to either scene do not outlast the
        // transition.
        scene->setPosition(0, 0);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
    if (_inScene != nullptr) {
        _inScene->setVisible(true);
    }
    if (_outScene != nullptr) {
        _outScene->setVisible(false);
    }
    // An interval of 0 runs setNewScene at the next scheduler update instead of replacing the
    // scene inside this call.
    schedule(schedule_selector(TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float /*dt*/) {
    // Unscheduling first makes the callback run once.
    unschedule(schedule_selector(TransitionScene::setNewScene));
    SceneContext* context = SceneContext::get();
    // The flag of the switch that started this transition.
    _isSendCleanupToScene = context->isSendCleanupToScene();
    context->replaceScene(_inScene);
    if (_outScene != nullptr) {
        // Restores the outgoing scene's visibility, which finish turned off.
        _outScene->setVisible(true);
    }
}

void TransitionScene::hideOutShowIn() {
    if (_inScene != nullptr) {
        _inScene->setVisible(true);
    }
    if (_outScene != nullptr) {
        _outScene->setVisible(false);
    }
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (_eventDispatcher != nullptr) {
        // Input stays off until onExit turns it back on.
        _eventDispatcher->setEnabled(false);
    }
    if (_outScene != nullptr) {
        // The outgoing scene only starts its exit here; its onExit follows when the transition
        // exits.
        _outScene->onExitTransitionDidStart();
    }
    if (_inScene != nullptr) {
        _inScene->onEnter();
    }
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setEnabled(true);
    }
    if (_outScene != nullptr) {
        _outScene->onExit();
    }
    if (_inScene != nullptr) {
        _inScene->onEnterTransitionDidFinish();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // The flag is set only in setNewScene, so a transition removed before handing over leaves it
    // false and skips the outgoing scene's cleanup.
    if (_isSendCleanupToScene && _outScene != nullptr) {
        _outScene->cleanup();
    }
}

}  // namespace tovik
