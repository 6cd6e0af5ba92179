/*
 * Owns the singleton manager and its stack of autorelease pools. Pools push and pop themselves
 * through the friend interface, so getInstance and the destructor rely on the pool constructor and
 * destructor to change the stack.
 */
#include "tovik/base/PoolManager.h"

namespace tovik {

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance() {
    if (s_singleInstance == nullptr) {
        // Stored before the first pool exists: the pool's constructor pushes itself through us.
        s_singleInstance = new PoolManager();
        new AutoreleasePool("tovik autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance() {
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager() { _releasePoolStack.reserve(10); }

PoolManager::~PoolManager() {
    // Loops until the stack is empty rather than iterating over it, because each delete shrinks
    // the stack.
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back();  // the pool pops itself
    }
}

void PoolManager::pop() {
    if (!_releasePoolStack.empty()) {
        _releasePoolStack.pop_back();
    }
}

bool PoolManager::isObjectInPools(const Ref* object) const {
    for (const AutoreleasePool* pool : _releasePoolStack) {
        if (pool->contains(object)) {
            return true;
        }
    }
    return false;
}

}  // namespace tovik
