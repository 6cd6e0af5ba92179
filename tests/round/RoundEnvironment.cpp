// Ends the director and lets the private home go after the last test of the executable. The
// GL context's host stays to the end of the process, as the other GL tests keep theirs.
#include <gtest/gtest.h>

#include "RoundTestSupport.h"

namespace {

class RoundEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        round_testing::RoundShared* shared = round_testing::roundShared();
        if (shared == nullptr || !shared->home) return;
        if (shared->ready) shared->context.tearDown();
        shared->ready = false;
        AppController::setRootViewController(nullptr);
        tovik::PlatformPaths::setHomeDirectory("");
        shared->home.reset();
    }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new RoundEnvironment);

}  // namespace
