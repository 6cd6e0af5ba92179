#pragma once
// Keeps an object alive for a scope: across a call that may drop its last reference (a node
// removed from its parent by its own callback, a node whose actions held the last reference).

#include "tovik/base/Ref.h"

namespace tovik {

class RetainGuard {
public:
    explicit RetainGuard(Ref* object) : _object(object) { _object->retain(); }
    ~RetainGuard() { _object->release(); }
    RetainGuard(const RetainGuard&) = delete;
    RetainGuard& operator=(const RetainGuard&) = delete;

private:
    Ref* _object;
};

}  // namespace tovik
