#include "DrawTestContext.h"

#include <gtest/gtest.h>

namespace tovik {
namespace testing {

namespace {

constexpr int kFrameSize = 64;

// Never deleted: the context keeps the EGL host, which must outlive every test (see
// GLTestContext::tearDown), reachable from here until the process ends.
GLTestContext* s_context = nullptr;
bool s_tried = false;
std::string s_error;

class DrawContextEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        if (s_context != nullptr) {
            s_context->tearDown();
        }
    }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new DrawContextEnvironment);

}  // namespace

GLTestContext* drawContext(std::string* error) {
    if (!s_tried) {
        s_tried = true;
        static GLTestContext context;
        if (context.setUp(kFrameSize, kFrameSize, &s_error)) {
            s_context = &context;
        }
    }
    if (s_context != nullptr && !s_context->attach()) {
        s_error = "the shared context can't be made current";
        s_context = nullptr;
    }
    if (s_context == nullptr && error != nullptr) {
        *error = s_error;
    }
    return s_context;
}

}  // namespace testing
}  // namespace tovik
