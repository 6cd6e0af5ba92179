#pragma once
// The one GL context of the renderer test process, set up before the first test and torn down
// after the last (GLEnvironment.cpp registers it with GoogleTest).

#include "renderer/GLTestContext.h"

namespace tovik {
namespace testing {

GLTestContext& glContext();

}  // namespace testing
}  // namespace tovik
