/*
 * Holds the installed context and the bring-up hook; a lookup runs the hook only while nothing is
 * installed.
 */
#include "tovik/base/EngineContext.h"

namespace tovik {

EngineContext* EngineContext::s_current = nullptr;
void (*EngineContext::s_bringUp)() = nullptr;

void EngineContext::setBringUp(void (*bringUp)()) { s_bringUp = bringUp; }

void EngineContext::bringUpIfNeeded() {
    if (s_current == nullptr && s_bringUp != nullptr) {
        s_bringUp();
    }
}

}  // namespace tovik
