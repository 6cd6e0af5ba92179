#pragma once
// The engine's version text.

namespace tovik {

// "tovik 3.2".
const char* tovikVersion();

}  // namespace tovik
