#pragma once
// The one GL context of the 2d tests that draw (sprites, draw nodes, scenes, fonts): set up on
// first use only, so the node tests that draw nothing never start a GL driver, and torn down
// after the last test of the process. Every use makes it current and the director's view again,
// since a test may have ended the director in between.

#include "renderer/GLTestContext.h"

namespace tovik {
namespace testing {

// The context, set up on the first call and attached on every call; null, with the reason in
// `error`, when none can be had.
GLTestContext* drawContext(std::string* error);

}  // namespace testing
}  // namespace tovik
