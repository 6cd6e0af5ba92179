#pragma once
// The base of every shared engine object: an intrusive reference count.
//
// An object starts with a count of 1, owned by whoever constructed it. `create` factories hand
// it back autoreleased: the current AutoreleasePool gives that reference back when the main
// loop clears the pool at the end of the frame. Whoever keeps an object longer retains it.
// Counts are used on the main thread only; nothing here is atomic.

#include <cstdint>

namespace tovik {

class Ref {
public:
    virtual ~Ref();

    void retain() { ++_referenceCount; }
    // Deletes the object when the last reference goes.
    void release();
    // Hands one reference to the current autorelease pool; returns this.
    Ref* autorelease();

    uint32_t getReferenceCount() const { return _referenceCount; }
    uint32_t getObjectId() const { return _id; }
    int getScriptId() const { return _luaID; }
    void* getScriptObject() const { return _scriptObject; }

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    uint32_t _referenceCount = 1;
    uint32_t _id = 0;
    // Script-binding fields: empty unless a script engine binds the object.
    int _luaID = 0;
    void* _scriptObject = nullptr;

    friend class ScriptEngineManager;
};

}  // namespace tovik
