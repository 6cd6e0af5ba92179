#pragma once
// The GL context of the 2d tests that draw: set up on first use only, so the node tests that
// draw nothing never start a GL driver, and torn down after the last test of the process.

#include "renderer/GLTestContext.h"

namespace tovik {
namespace testing {

// The context, set up on the first call; null, with the reason in `error`, when none can be had.
GLTestContext* drawContext(std::string* error);

}  // namespace testing
}  // namespace tovik
