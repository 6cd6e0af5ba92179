#pragma once
// Reports game-controller connections and disconnections to two callbacks. The platform's
// controller notifications come in through onControllerConnected/onControllerDisconnected with
// the platform's controller handle, which is passed on untouched. One shared instance, on the
// main thread.

#include <functional>
#include <mutex>

namespace tovik {

class GCControllerConnectionEventHandler {
public:
    // Takes the platform's controller handle.
    using ControllerBlock = std::function<void(void* controller)>;

    // The shared instance, created on first use.
    static GCControllerConnectionEventHandler* getInstance();
    // Releases the shared instance and its callbacks; the next getInstance makes a new one.
    static void destroyInstance();

    // Stores copies of both callbacks (either may be empty); they replace any stored before.
    void observerConnection(ControllerBlock connectBlock, ControllerBlock disconnectBlock);

    // Call the matching callback, when set, with the controller.
    void onControllerConnected(void* controller);
    void onControllerDisconnected(void* controller);

private:
    GCControllerConnectionEventHandler() = default;

    // Copies taken under the lock, so that a callback being replaced is never called half-set.
    ControllerBlock connectionBlock() const;
    ControllerBlock disconnectionBlock() const;

    mutable std::mutex _blocksMutex;
    ControllerBlock _connectionBlock;
    ControllerBlock _disconnectionBlock;
};

}  // namespace tovik
