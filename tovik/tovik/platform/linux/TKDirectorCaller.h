#pragma once
// Drives the director: owns the one display link on the main run loop and, on each tick, makes
// the GL view's context current and runs the director's main loop. Every (re)start invalidates
// the current link and makes a new one, so at most one link exists.

#include <memory>

namespace tovik {

class DisplayLink;

class TKDirectorCaller {
public:
    static TKDirectorCaller* sharedDirectorCaller();
    // Stops the main loop and deletes the shared instance.
    static void destroy();

    void startMainLoop();
    void stopMainLoop();
    // Frame interval := whole refreshes in `seconds` (1/60 gives 1, 0.25 gives 15), then restart.
    void setAnimationInterval(double seconds);
    // One tick: context current, then the director's main loop.
    void doCaller();

    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    DisplayLink* getDisplayLink() const { return _displayLink.get(); }

private:
    TKDirectorCaller() = default;
    ~TKDirectorCaller();

    std::shared_ptr<DisplayLink> _displayLink;
    int _interval = 1;
    static TKDirectorCaller* s_sharedDirectorCaller;
};

}  // namespace tovik
