#pragma once
// Holds the installed script engine, if any, and routes the engine's hooks to it.
// The manager owns the engine: destroying the manager deletes it.

#include "tovik/base/ScriptEngineProtocol.h"

namespace tovik {

class ScriptEngineManager {
public:
    // The manager, created with no engine on first use.
    static ScriptEngineManager* getInstance();
    // Deletes the engine (if any) and the manager; nothing when no manager exists.
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Installs an engine, taking ownership; a previously installed engine is deleted.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    // Node events for nodes bound to a script. Each returns whether a script handled the event;
    // with no engine installed nothing is sent and the result is false.
    static bool sendNodeEventToJS(Node* node, int action);
    static bool sendNodeEventToJSExtended(Node* node, int action);
    static bool sendNodeEventToLua(Node* node, int action);

    // The destructor hook of every `Ref`: asks the engine to drop the object's binding when the
    // object has a script id or the engine is of the JavaScript kind. Creates no manager.
    static void onRefDestroyed(Ref* object);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

    static bool sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int action);

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace tovik
