#include "2d/FontTestSupport.h"

#include <gtest/gtest.h>

#include "renderer/GLTestContext.h"

namespace tovik {
namespace testing {

namespace {

GLTestContext& context() {
    static GLTestContext instance;
    return instance;
}
bool s_contextTried = false;
bool s_contextReady = false;
std::string s_contextError;

// The context lives from the first test that needs it to the end of the run, so the other
// tests of this executable run without a GL view, as they always did.
class FontGLEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        if (s_contextReady) context().tearDown();
    }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new FontGLEnvironment);

}  // namespace

bool fontGLContext(std::string* error) {
    if (!s_contextTried) {
        s_contextTried = true;
        s_contextReady = context().setUp(64, 64, &s_contextError);
    }
    if (error != nullptr) *error = s_contextError;
    return s_contextReady;
}

}  // namespace testing
}  // namespace tovik
