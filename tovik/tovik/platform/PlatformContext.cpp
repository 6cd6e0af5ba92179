/*
 * Defines the static current-context pointer, null until something sets it.
 */
#include "tovik/platform/PlatformContext.h"

namespace tovik {

PlatformContext* PlatformContext::s_current = nullptr;

}  // namespace tovik
