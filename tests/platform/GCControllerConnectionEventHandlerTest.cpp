/*
 * Checks that the singleton connection handler passes the controller pointer to whichever
 * callbacks were stored last, ignores events with no stored callback, and starts a new instance
 * without callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovik/platform/linux/GCControllerConnectionEventHandler.h"

namespace tovik {
namespace {

TEST(GCControllerConnectionEventHandlerTest, ConnectionsReachTheStoredCallbacksWithTheController) {
    std::vector<std::string> heard;
    int pad = 0;
    auto* handler = GCControllerConnectionEventHandler::getInstance();
    EXPECT_EQ(handler, GCControllerConnectionEventHandler::getInstance());
    // Events arriving before any callback is stored are ignored.
    handler->onControllerConnected(&pad);  // no callbacks yet: nothing happens

    handler->observerConnection([&](void* c) { heard.push_back(c == &pad ? "connected pad" : "connected ?"); },
                                [&](void* c) { heard.push_back(c == &pad ? "disconnected pad" : "disconnected ?"); });
    handler->onControllerConnected(&pad);
    handler->onControllerDisconnected(&pad);
    EXPECT_EQ(heard, (std::vector<std::string>{"connected pad", "disconnected pad"}));

    // Only the disconnection callback set: connecting is silent.
    handler->observerConnection(nullptr, [&](void*) { heard.push_back("gone"); });
    handler->onControllerConnected(&pad);
    handler->onControllerDisconnected(&pad);
    EXPECT_EQ(heard.back(), "gone");
    EXPECT_EQ(heard.size(), 3u);

    // A new instance starts without callbacks.
    GCControllerConnectionEventHandler::destroyInstance();
    GCControllerConnectionEventHandler::getInstance()->onControllerDisconnected(&pad);
    // The recreated instance has no callbacks, so this disconnection reaches nobody.
    EXPECT_EQ(heard.size(), 3u);
    // The singleton is destroyed again so no later test inherits this instance.
    GCControllerConnectionEventHandler::destroyInstance();
}

}  // namespace
}  // namespace tovik
