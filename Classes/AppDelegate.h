#pragma once
// The game's application delegate: the launch hook and the life-cycle calls.

#include "tovik/platform/Application.h"

class AppDelegate : public tovik::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    // Sets the frame rate and starts the main loop (the game's scenes come with their modules).
    bool applicationDidFinishLaunching() override;
    // Stops the animation while the application is in the background.
    void applicationDidEnterBackground() override;
    // Restarts the animation.
    void applicationWillEnterForeground() override;
};
