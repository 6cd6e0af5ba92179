#pragma once
// The game's application delegate: the launch hook and the life-cycle calls.

#include "tovik/platform/Application.h"

class AppDelegate : public tovik::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    // Loads the string tables, selects the screen setup and sets the frame rate (the game's
    // scenes come with their modules).
    bool applicationDidFinishLaunching() override;
    // Stops the animation while the application is in the background.
    void applicationDidEnterBackground() override;
    // Restarts the animation.
    void applicationWillEnterForeground() override;
};
