/*
 * Returns a string literal, so the pointer stays valid for the whole program.
 */
#include "tovik/base/TovikVersion.h"

namespace tovik {

const char* tovikVersion() { return "tovik 3.2"; }

}  // namespace tovik
