#include "tovik/base/Ref.h"

#include <atomic>

#include "tovik/base/PoolManager.h"
#include "tovik/base/ScriptEngineManager.h"

namespace tovik {

namespace {
// Process-wide object counter; the first object gets id 1. Wraps at 2^32. Atomic because
// images are made on the texture cache's loader thread while the main thread makes objects.
std::atomic<uint32_t> s_objectCount{0};
}  // namespace

Ref::Ref() : _id(s_objectCount.fetch_add(1, std::memory_order_relaxed) + 1) {}

// A script engine may hold a binding to this object; it must let go before the memory does.
Ref::~Ref() { ScriptEngineManager::onRefDestroyed(this); }

void Ref::release() {
    --_referenceCount;
    if (_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace tovik
