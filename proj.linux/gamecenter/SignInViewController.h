#pragma once
// The stand-in for the game service's sign-in screen, which the platform hands to the
// authentication handler to present. It waits for the player: signIn() signs the local player
// in, cancel() gives up; either way the screen dismisses itself and the authentication handler
// hears the result (nothing, or a cancellation error).
//
// Its view dims the game behind a card with the service's name, a line saying what signing in
// is for, and Cancel and Sign In buttons that answer for the player.

#include "ViewController.h"
#include "views/PlatformView.h"

class SignInViewController : public ViewController {
public:
    static constexpr const char* kTitle = "Game Center";
    static constexpr const char* kMessage = "Sign in to keep your scores on the leaderboard and see how your friends do.";
    static constexpr double kMargin = 20;
    static constexpr double kButtonWidth = 110;
    static constexpr double kButtonHeight = 36;

    // Autoreleased.
    static SignInViewController* create();

    void signIn();
    void cancel();

    std::string describe() const override { return "SignInViewController"; }

    PlatformView* makeView(double width, double height) override;
    // Where the card and its buttons are on a screen of `width` x `height` points (screen
    // coordinates).
    static ViewRect cardFrame(double width, double height);
    static ViewRect cancelButtonFrame(double width, double height);
    static ViewRect signInButtonFrame(double width, double height);

private:
    SignInViewController() = default;
    void finish(bool signedIn);
};
