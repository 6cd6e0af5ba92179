// Releases the world's shared GL context after the last test of the executable.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"

namespace {

class WorldEnvironment : public ::testing::Environment {
public:
    void TearDown() override { game_testing::releaseWorldGL(); }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

}  // namespace
