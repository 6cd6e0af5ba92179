/*
 * Builds a scene anchored at its centre, then sizes it during init to the window size the
 * installed SceneContext reports.
 */
#include "tovik/2d/Scene.h"

#include <cstdio>
#include <new>

#include "tovik/2d/SceneContext.h"

namespace tovik {

Scene::Scene() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene != nullptr && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setContentSize(SceneContext::get()->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char text[48];
    // The fixed text plus any int tag fits in 48 bytes; snprintf would truncate anything longer.
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

}  // namespace tovik
