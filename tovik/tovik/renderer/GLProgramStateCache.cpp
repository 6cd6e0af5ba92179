/*
 * Keeps one lazily created GLProgramState per program in a global cache. reloadAll re-runs init on
 * each kept state with its own program key, which drops the state's values and reads the program
 * afresh.
 */
#include "tovik/renderer/GLProgramStateCache.h"

#include <new>

#include "tovik/renderer/GLProgramState.h"

namespace tovik {

GLProgramStateCache* GLProgramStateCache::s_instance = nullptr;

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (s_instance == nullptr) {
        // With nothrow, a failed allocation leaves the instance null, so callers get null.
        s_instance = new (std::nothrow) GLProgramStateCache();
    }
    return s_instance;
}

void GLProgramStateCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void GLProgramStateCache::reloadAll() {
    if (s_instance == nullptr) {
        return;
    }
    for (auto& entry : s_instance->_states) {
        entry.second->init(entry.first);
    }
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    if (program == nullptr) {
        return nullptr;
    }
    auto it = _states.find(program);
    if (it != _states.end()) {
        return it->second;
    }
    auto* state = new GLProgramState();
    state->init(program);
    _states.insert(program, state);
    // The new state starts with one reference from construction; releasing it leaves only the one
    // the map took on insert.
    state->release();  // the map's reference is the only one
    return state;
}

}  // namespace tovik
