// The test programs of the shell and of the game's services over their Linux parts run every
// test with the parts the program installs at launch, as the game runs.

#include <gtest/gtest.h>

#include "services/LinuxServiceParts.h"

namespace {

class LinuxServicePartsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { LinuxServiceParts::install(); }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new LinuxServicePartsEnvironment);

}  // namespace
