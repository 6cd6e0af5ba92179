#include "gamecenter/LocalPlayer.h"

#include <cstdlib>
#include <cstring>

#include "gamecenter/SignInViewController.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/RunLoop.h"

namespace {

LocalPlayer::Outcome outcomeFromEnvironment() {
    const char* value = std::getenv("VANTREL_GAMECENTER");
    if (value == nullptr || value[0] == '\0' || std::strcmp(value, "signed-in") == 0) {
        return LocalPlayer::Outcome::SignedIn;
    }
    if (std::strcmp(value, "sign-in") == 0) return LocalPlayer::Outcome::SignInScreen;
    if (std::strcmp(value, "failed") == 0) return LocalPlayer::Outcome::Failed;
    tovik::platformLog("VANTREL_GAMECENTER: unknown value \"%s\" (signed-in, sign-in or failed); signed in", value);
    return LocalPlayer::Outcome::SignedIn;
}

}  // namespace

LocalPlayer* LocalPlayer::localPlayer() {
    static LocalPlayer player;
    return &player;
}

LocalPlayer::LocalPlayer() : _outcome(outcomeFromEnvironment()) {}

void LocalPlayer::setAuthenticateHandler(AuthenticateHandler handler) {
    _handler = std::move(handler);
    // A handler that replaces one whose answer is still on its way hears that answer: the launch
    // installs two, and the player signs in once.
    if (_answersOnTheWay == 0) authenticate();
}

void LocalPlayer::authenticate() {
    if (!_handler) return;
    switch (_outcome) {
        case Outcome::SignedIn:
            answerOnMainQueue(true, nullptr, nullptr);
            break;
        case Outcome::SignInScreen:
            answerOnMainQueue(false, SignInViewController::create(), nullptr);
            break;
        case Outcome::Failed: {
            const GameCenterError error{GameCenterError::CommunicationsFailure,
                                        "The requested operation could not be completed due to an error communicating "
                                        "with the server."};
            answerOnMainQueue(false, nullptr, &error);
            break;
        }
    }
}

void LocalPlayer::signInScreenFinished(bool signedIn) {
    if (signedIn) {
        answerOnMainQueue(true, nullptr, nullptr);
    } else {
        const GameCenterError error{GameCenterError::Cancelled, "The requested operation has been cancelled."};
        answerOnMainQueue(false, nullptr, &error);
    }
}

void LocalPlayer::answerOnMainQueue(bool authenticated, ViewController* signInScreen, const GameCenterError* error) {
    // The screen rides along retained, so it outlives the autorelease pool until the handler ran.
    if (signInScreen != nullptr) signInScreen->retain();
    const bool hasError = error != nullptr;
    const GameCenterError errorCopy = hasError ? *error : GameCenterError{};
    ++_answersOnTheWay;
    tovik::RunLoop::getMain()->post([this, authenticated, signInScreen, hasError, errorCopy] {
        // The player's state changes when the platform's answer arrives, and the handler in
        // force then hears it (a newer handler replaces the old).
        --_answersOnTheWay;
        _authenticated = authenticated;
        const AuthenticateHandler handler = _handler;
        if (handler) handler(signInScreen, hasError ? &errorCopy : nullptr);
        if (signInScreen != nullptr) signInScreen->release();
    });
}
