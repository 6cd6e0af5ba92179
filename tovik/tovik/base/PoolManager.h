#pragma once
// The stack of autorelease pools. In this engine the stack holds one pool, made with the manager.

#include <vector>

#include "tovik/base/AutoreleasePool.h"

namespace tovik {

class PoolManager {
public:
    // Creates the manager on first use, then its first pool, "tovik autorelease pool".
    static PoolManager* getInstance();
    // Deletes the pools top down (each releases what it still holds) and the manager.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _releasePoolStack.back(); }
    size_t getPoolCount() const { return _releasePoolStack.size(); }
    bool isObjectInPools(const Ref* object) const;

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();
    void push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }
    void pop();

    std::vector<AutoreleasePool*> _releasePoolStack;
    static PoolManager* s_singleInstance;
};

}  // namespace tovik
