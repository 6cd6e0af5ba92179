#pragma once
// What the service tests share: a private home for the writable directories, a root view
// controller of a known size to present on, the main queue run by hand, and the platform's log
// lines captured.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AppController.h"
#include "RootViewController.h"
#include "platform/ScratchDirectory.h"
#include "tovik/base/AutoreleasePool.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/RunLoop.h"

namespace services_test {

class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_home.path().empty());
        tovik::PlatformPaths::setHomeDirectory(_home.path());
        _root = RootViewController::create();
        _root->setViewSize(768, 1024);
        AppController::setRootViewController(_root);
    }

    void TearDown() override {
        stopCapturingLog();
        // Nothing a test left behind reaches the next one.
        runMainQueue();
        AppController::setRootViewController(nullptr);
        clearPool();
        tovik::PlatformPaths::setHomeDirectory("");
    }

    // Runs the main queue until it is empty (answers may post further answers).
    static void runMainQueue() {
        while (tovik::RunLoop::getMain()->runPostedWork() > 0) {
        }
    }
    static void clearPool() { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }

    void captureLog() {
        ::testing::internal::CaptureStderr();
        _capturing = true;
    }
    // The platform's log lines since captureLog(), without the program's prefix.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        if (!_capturing) return lines;
        _capturing = false;
        std::istringstream text(::testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(text, line);) {
            const std::string prefix = "vantrel: ";
            lines.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
        }
        return lines;
    }
    void stopCapturingLog() { logLines(); }

    tovik::testing::ScratchDirectory _home;
    RootViewController* _root = nullptr;
    bool _capturing = false;
};

}  // namespace services_test
