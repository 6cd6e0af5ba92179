#pragma once
// The stand-in for the platform's local player: who is signed in to the game service here.
//
// Installing an authentication handler starts an authentication (unless one is already on its
// way, whose answer the new handler hears), and the platform may
// authenticate again later (authenticate()); each time, the handler is called on
// the main queue with what the platform has to say: nothing (signed in), a sign-in screen to
// present, or an error. What that is comes from the stand-in's outcome: set by tests, or by the
// environment variable VANTREL_GAMECENTER ("signed-in", the default; "sign-in" for the sign-in
// screen; "failed" for a failed authentication) for the game's runs.
//
// Main thread only.

#include <functional>

#include "gamecenter/GameCenterError.h"

class ViewController;

class LocalPlayer {
public:
    enum class Outcome { SignedIn, SignInScreen, Failed };
    // The controller is the sign-in screen, or null; the error is null unless authentication failed.
    using AuthenticateHandler = std::function<void(ViewController* signInScreen, const GameCenterError* error)>;

    static LocalPlayer* localPlayer();

    bool isAuthenticated() const { return _authenticated; }

    // Replaces the handler and authenticates, unless an answer is already on its way.
    void setAuthenticateHandler(AuthenticateHandler handler);
    // Authenticates again (the platform does so when the application comes back to the
    // foreground); the installed handler hears the result. Nothing happens without a handler.
    void authenticate();

    Outcome getOutcome() const { return _outcome; }
    void setOutcome(Outcome outcome) { _outcome = outcome; }
    // Signs the player out (tests; nothing in the game signs out).
    void signOut() { _authenticated = false; }

private:
    friend class SignInViewController;

    LocalPlayer();
    // The sign-in screen's answers.
    void signInScreenFinished(bool signedIn);
    void answerOnMainQueue(bool authenticated, ViewController* signInScreen, const GameCenterError* error);

    AuthenticateHandler _handler;
    Outcome _outcome = Outcome::SignedIn;
    bool _authenticated = false;
    // Answers posted to the main queue and not yet delivered.
    int _answersOnTheWay = 0;
};
