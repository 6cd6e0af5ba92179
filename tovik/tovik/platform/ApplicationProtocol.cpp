#include "tovik/platform/ApplicationProtocol.h"

#include "tovik/base/PoolManager.h"

namespace tovik {

ApplicationProtocol::~ApplicationProtocol() { PoolManager::destroyInstance(); }

}  // namespace tovik
