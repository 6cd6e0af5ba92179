#include "tovik/base/AutoreleasePool.h"

#include <algorithm>

#include "tovik/base/PoolManager.h"
#include "tovik/base/Ref.h"

namespace tovik {

namespace {
constexpr size_t kReservedEntries = 150;
}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(kReservedEntries);
    _releasing.reserve(kReservedEntries);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) { _managedObjects.push_back(object); }

void AutoreleasePool::clear() {
    if (_isClearing) {
        return;  // a destructor triggered by this clear asked again; the outer loop finishes
    }
    _isClearing = true;
    // Swap the entries out first: releases may autorelease more objects, which then land in the
    // (now empty) managed list and wait for the next clear. Both vectors keep their capacity.
    _releasing.swap(_managedObjects);
    for (Ref* object : _releasing) {
        object->release();
    }
    _releasing.clear();
    _isClearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

}  // namespace tovik
