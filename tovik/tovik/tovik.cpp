// Compiles the umbrella header alone in its own translation unit: see tovik.h.
#include "tovik/tovik.h"
