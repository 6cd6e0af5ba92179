#pragma once
// A headless GL context made once for a whole program (a benchmark's or a test's), with whether
// it could be made: without one the program skips what draws, and says why once.

#include <cstdio>
#include <string>

#include "renderer/GLTestContext.h"

namespace tovik {
namespace testing {

struct ReadyGLContext {
    GLTestContext context;
    bool ready = false;

    ReadyGLContext(int width, int height) {
        std::string error;
        ready = context.setUp(width, height, &error);
        if (!ready) std::fprintf(stderr, "no OpenGL ES 2.0 context: %s\n", error.c_str());
    }
};

}  // namespace testing
}  // namespace tovik
