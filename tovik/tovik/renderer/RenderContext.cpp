/*
 * Defines the installed context pointer, null until one is installed.
 */
#include "tovik/renderer/RenderContext.h"

namespace tovik {

RenderContext* RenderContext::s_current = nullptr;

}  // namespace tovik
