/*
 * Gives every test one shared GL context, built on first use of glContext(), and registers a
 * GoogleTest environment that needs a 64 x 64 context before any test runs.
 */
#include "renderer/GLEnvironment.h"

#include <gtest/gtest.h>

namespace tovik {
namespace testing {

GLTestContext& glContext() {
    // A function-local static, so the context is built on the first call and every caller shares
    // it.
    static GLTestContext context;
    return context;
}

namespace {

class GLEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        // A failed setUp stops the run here, with the context's reason attached to the failure.
        ASSERT_TRUE(glContext().setUp(64, 64, &error)) << "no OpenGL ES 2.0 context: " << error;
    }
    void TearDown() override { glContext().tearDown(); }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new GLEnvironment);

}  // namespace
}  // namespace testing
}  // namespace tovik
