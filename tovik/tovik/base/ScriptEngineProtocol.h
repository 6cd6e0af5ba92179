#pragma once
// The interface of an installed script engine: what the engine's objects and nodes ask of it.
//
// No implementation ships with the engine. `ScriptEngineManager` holds at most one installed
// engine and owns it; reference-counted objects report their destruction to it and nodes report
// entering and leaving the scene. With no engine installed every hook is a no-op.

namespace tovik {

class Ref;
class Node;

// The kind of binding an engine keeps. Objects must drop their binding on destruction when
// the engine is of the JavaScript kind; nodes use both kinds for their two kinds of binding.
enum ScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    kScriptTypeJavascript = 2,
};

enum ScriptEventType {
    kNodeEvent = 0,
};

// What a node reports: the node and the action, numbered from 0 for entering the scene.
struct BasicScriptData {
    void* nativeObject;
    void* value;
};

struct ScriptEvent {
    ScriptEventType type;
    void* data;
};

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    virtual ScriptType getScriptType() const = 0;
    // Drops the script-side binding of an object that is being destroyed.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // Hands an event to the script side; non-zero when a script handled it.
    virtual int sendEvent(ScriptEvent* event) = 0;
    // Whether the current call into the engine comes from the script side, and clearing that mark.
    virtual bool isCalledFromScript() const = 0;
    virtual void setCalledFromScript(bool calledFromScript) = 0;
};

}  // namespace tovik
