#pragma once
// The platform side of the launch: sets up the clock, the device, the GL host and view, hands
// the view to the director, runs the application's launch, and then the main run loop until
// the window closes or the requested number of frames has run.

#include <cstdint>
#include <functional>

#include "LaunchOptions.h"

class RootViewController;

namespace tovik {
class TKEAGLView;
}

class AppController {
public:
    // Returns the process's exit status.
    static int run(const LaunchOptions& options);

    // The controller on which the services present their sheets; null before the launch made
    // it. Setting retains the new one and releases the old (tests install their own).
    static RootViewController* rootViewController();
    static void setRootViewController(RootViewController* controller);

    // Called before every display-link tick, after the input and the scripted touches due
    // before it, with the coming tick's number and the view to deliver touches to: a program
    // that plays the game (tools/player) touches through it. Null for none.
    using TouchSource = std::function<void(uint64_t tick, tovik::TKEAGLView* view)>;
    static void setTouchSource(TouchSource source);
};
