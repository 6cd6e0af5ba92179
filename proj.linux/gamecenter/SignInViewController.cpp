#include "gamecenter/SignInViewController.h"

#include "gamecenter/LocalPlayer.h"

SignInViewController* SignInViewController::create() {
    auto* controller = new SignInViewController();
    controller->autorelease();
    return controller;
}

void SignInViewController::signIn() { finish(true); }

void SignInViewController::cancel() { finish(false); }

void SignInViewController::finish(bool signedIn) {
    // Dismissing may drop the last reference to this screen.
    retain();
    dismissViewControllerAnimated(true);
    LocalPlayer::localPlayer()->signInScreenFinished(signedIn);
    release();
}
