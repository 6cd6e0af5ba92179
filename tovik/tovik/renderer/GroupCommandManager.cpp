/*
 * Keeps a map from queue id to an in-use flag. getGroupID reuses any id marked free before asking
 * the renderer for a new queue.
 */
#include "tovik/renderer/GroupCommandManager.h"

#include "tovik/renderer/Renderer.h"

namespace tovik {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _groupMapping.max_load_factor(1.0f);
}

int GroupCommandManager::getGroupID() {
    // A linear scan in the map's own unordered sequence, so which free id comes back is not fixed.
    for (auto& entry : _groupMapping) {
        if (!entry.second) {
            entry.second = true;
            return entry.first;
        }
    }
    const int newID = _renderer->createRenderQueue();
    _groupMapping[newID] = true;
    return newID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    auto it = _groupMapping.find(groupID);
    // Unknown ids are ignored, and releasing an id twice just leaves it free.
    if (it != _groupMapping.end()) {
        it->second = false;
    }
}

}  // namespace tovik
