#pragma once
// One shared empty string, returned by reference where a name is missing, so that lookups
// that come up empty need no temporary to point at.

#include <string>

namespace tovik {

extern const std::string STD_STRING_EMPTY;

}  // namespace tovik
