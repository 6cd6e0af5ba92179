/*
 * Keeps one lazily created manager in a file-local pointer and forwards node events and object
 * destruction to the installed engine. Installing an engine deletes the previous one first, and
 * the destructor does the same, so destroyInstance frees both. The three node-event senders differ
 * only in how they treat the engine's called-from-script mark: the JS one clears it and sends
 * nothing, the extended one leaves it set and sends nothing, the Lua one ignores it.
 */
#include "tovik/base/ScriptEngineManager.h"

#include "tovik/base/Ref.h"

namespace tovik {

namespace {
// Null until getInstance; onRefDestroyed reads it directly, so a Ref dying after destroyInstance
// makes no new manager.
ScriptEngineManager* s_pSharedScriptEngineManager = nullptr;
}  // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (s_pSharedScriptEngineManager == nullptr) {
        s_pSharedScriptEngineManager = new ScriptEngineManager();
    }
    return s_pSharedScriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    if (s_pSharedScriptEngineManager != nullptr) {
        delete s_pSharedScriptEngineManager;
        s_pSharedScriptEngineManager = nullptr;
    }
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Without this, reinstalling the current engine would delete it and then store the dangling
    // pointer.
    if (engine == _scriptEngine) {
        return;
    }
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    // Cleared before the delete so that objects the engine releases while it dies find none.
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

bool ScriptEngineManager::sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int action) {
    // The action is passed as the address of this parameter, so it is only valid during sendEvent.
    BasicScriptData data{node, &action};
    ScriptEvent event{kNodeEvent, &data};
    return engine->sendEvent(&event) != 0;
}

bool ScriptEngineManager::sendNodeEventToJS(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->_scriptEngine;
    if (engine == nullptr) {
        return false;
    }
    if (engine->isCalledFromScript()) {
        // The script side caused this call: it already knows, so only the mark is cleared.
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToJSExtended(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->_scriptEngine;
    if (engine == nullptr || engine->isCalledFromScript()) {
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToLua(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->_scriptEngine;
    if (engine == nullptr) {
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

void ScriptEngineManager::onRefDestroyed(Ref* object) {
    if (s_pSharedScriptEngineManager == nullptr) {
        return;
    }
    ScriptEngineProtocol* engine = s_pSharedScriptEngineManager->_scriptEngine;
    if (engine == nullptr) {
        return;
    }
    // An object with script id 0 still reaches a JavaScript engine.
    if (object->getScriptId() != 0 || engine->getScriptType() == kScriptTypeJavascript) {
        engine->removeScriptObjectByObject(object);
    }
}

}  // namespace tovik
