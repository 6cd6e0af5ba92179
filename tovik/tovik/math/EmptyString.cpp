/*
 * The one definition of the shared empty string, living for the whole program.
 */
#include "tovik/math/EmptyString.h"

namespace tovik {

const std::string STD_STRING_EMPTY;

}  // namespace tovik
