/*
 * Holds only the protocol's destructor, which destroys the script-engine manager first and then
 * the pool manager.
 */
#include "tovik/platform/ApplicationProtocol.h"

#include "tovik/base/PoolManager.h"
#include "tovik/base/ScriptEngineManager.h"

namespace tovik {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

}  // namespace tovik
