/*
 * Holds one shared handler that forwards controller connections and disconnections to two stored
 * callbacks. The callbacks are stored and copied out under a mutex, then called after the lock is
 * released. This lets a callback itself call observerConnection without deadlocking on the
 * non-recursive mutex.
 */
#include "tovik/platform/linux/GCControllerConnectionEventHandler.h"

#include <memory>
#include <utility>

namespace tovik {

namespace {
std::unique_ptr<GCControllerConnectionEventHandler> s_instance;
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (!s_instance) s_instance.reset(new GCControllerConnectionEventHandler());
    return s_instance.get();
}

// Any pointer earlier returned by getInstance no longer refers to a live object after this.
void GCControllerConnectionEventHandler::destroyInstance() { s_instance.reset(); }

void GCControllerConnectionEventHandler::observerConnection(ControllerBlock connectBlock,
                                                            ControllerBlock disconnectBlock) {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    _connectionBlock = std::move(connectBlock);
    _disconnectionBlock = std::move(disconnectBlock);
}

GCControllerConnectionEventHandler::ControllerBlock GCControllerConnectionEventHandler::connectionBlock() const {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    return _connectionBlock;
}

GCControllerConnectionEventHandler::ControllerBlock GCControllerConnectionEventHandler::disconnectionBlock() const {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    return _disconnectionBlock;
}

void GCControllerConnectionEventHandler::onControllerConnected(void* controller) {
    const ControllerBlock block = connectionBlock();
    // An empty callback, the state before observerConnection is called, makes the notification a
    // no-op.
    if (block) block(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(void* controller) {
    const ControllerBlock block = disconnectionBlock();
    if (block) block(controller);
}

}  // namespace tovik
