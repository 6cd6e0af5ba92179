#pragma once
// Looks up a GL extension function by name in the current platform's GL. The platform layer
// provides the definition (on Linux through EGL).

namespace tovik {

// The function's address, or null when the GL doesn't have it.
void* getGLProcAddress(const char* name);

}  // namespace tovik
