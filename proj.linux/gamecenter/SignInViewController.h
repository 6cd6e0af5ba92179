#pragma once
// The stand-in for the game service's sign-in screen, which the platform hands to the
// authentication handler to present. It waits for the player: signIn() signs the local player
// in, cancel() gives up; either way the screen dismisses itself and the authentication handler
// hears the result (nothing, or a cancellation error).

#include "ViewController.h"

class SignInViewController : public ViewController {
public:
    // Autoreleased.
    static SignInViewController* create();

    void signIn();
    void cancel();

    std::string describe() const override { return "SignInViewController"; }

private:
    SignInViewController() = default;
    void finish(bool signedIn);
};
