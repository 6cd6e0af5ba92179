/*
 * Resolves GL entry points by name through EGL, untyped, for the caller to cast.
 */
#include "tovik/platform/GLProcAddress.h"

#include <EGL/egl.h>

namespace tovik {

void* getGLProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace tovik
