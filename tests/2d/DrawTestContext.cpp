#include "DrawTestContext.h"

#include <gtest/gtest.h>

namespace tovik {
namespace testing {

namespace {

constexpr int kFrameSize = 64;

GLTestContext* s_context = nullptr;
bool s_tried = false;
std::string s_error;

class DrawContextEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        if (s_context != nullptr) {
            s_context->tearDown();
            delete s_context;
            s_context = nullptr;
        }
    }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new DrawContextEnvironment);

}  // namespace

GLTestContext* drawContext(std::string* error) {
    if (!s_tried) {
        s_tried = true;
        auto* context = new GLTestContext();
        if (context->setUp(kFrameSize, kFrameSize, &s_error)) {
            s_context = context;
        } else {
            delete context;
        }
    }
    if (s_context == nullptr && error != nullptr) {
        *error = s_error;
    }
    return s_context;
}

}  // namespace testing
}  // namespace tovik
