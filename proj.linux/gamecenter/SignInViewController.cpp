/*
 * Lays out a modal sign-in card centred on a dimmed full-screen view and reports the player's
 * choice. The static frame functions derive every rectangle from the screen size alone, so
 * makeView and any caller asking where a button lies get the same answer. makeView converts the
 * button frames from screen into card coordinates. Either button's tap handler leads to finish,
 * which dismisses the controller and then passes the result to the local player.
 */
#include "gamecenter/SignInViewController.h"

#include <algorithm>

#include "gamecenter/LocalPlayer.h"
#include "views/WrappedText.h"

namespace {

constexpr double kTitleHeight = 44;
constexpr double kTextInset = 16;
constexpr float kTextPoints = 14;
constexpr double kButtonGap = 14;
constexpr double kBottomInset = 12;

// Never narrower than the two text insets, so the message width stays zero or more; a 320-point
// screen gives 320 - 40 = 280.
double cardWidth(double width) { return std::max(2 * kTextInset, width - 2 * SignInViewController::kMargin); }

double messageHeight(double width) {
    // Wrapped height of the fixed message in the width left inside the card's insets: 280 - 32 =
    // 248 points on a 320-point screen.
    return WrappedText::height(SignInViewController::kMessage, kTextPoints, cardWidth(width) - 2 * kTextInset);
}

}  // namespace

SignInViewController* SignInViewController::create() {
    auto* controller = new SignInViewController();
    // The caller gets an autoreleased object and must retain it to keep it.
    controller->autorelease();
    return controller;
}

void SignInViewController::signIn() { finish(true); }

void SignInViewController::cancel() { finish(false); }

void SignInViewController::finish(bool signedIn) {
    // Dismissing may drop the last reference to this screen.
    retain();
    // Dismissal starts before the player is notified, so the result is reported with the screen
    // already on its way out.
    dismissViewControllerAnimated(true);
    LocalPlayer::localPlayer()->signInScreenFinished(signedIn);
    release();
}

ViewRect SignInViewController::cardFrame(double width, double height) {
    // Stacked heights: 44 title + message + 14 gap + 36 button + 12 bottom, so 106 points plus the
    // message.
    const double cardHeight = kTitleHeight + messageHeight(width) + kButtonGap + kButtonHeight + kBottomInset;
    // Centred vertically but clamped at the top, so a card taller than the screen starts at y 0
    // and overflows downward.
    return {kMargin, std::max(0.0, (height - cardHeight) / 2), cardWidth(width), cardHeight};
}

ViewRect SignInViewController::cancelButtonFrame(double width, double height) {
    const ViewRect card = cardFrame(width, height);
    // Bottom-left corner of the card: x is 20 + 16 = 36 on any screen wide enough.
    return {card.x + kTextInset, card.y + card.height - kBottomInset - kButtonHeight, kButtonWidth, kButtonHeight};
}

ViewRect SignInViewController::signInButtonFrame(double width, double height) {
    const ViewRect card = cardFrame(width, height);
    // Bottom-right, on the same row as Cancel: 20 + 280 - 16 - 110 = 174 on a 320-point screen.
    return {card.x + card.width - kTextInset - kButtonWidth, card.y + card.height - kBottomInset - kButtonHeight,
            kButtonWidth, kButtonHeight};
}

PlatformView* SignInViewController::makeView(double width, double height) {
    PlatformView* screen = PlatformView::create({0, 0, width, height});
    screen->setBackgroundColor({0, 0, 0, 0.5f});
    // The game waits behind it: only the card's buttons answer.
    screen->setBlocksTouches(true);

    const ViewRect card = cardFrame(width, height);
    PlatformView* cardView = PlatformView::create(card);
    cardView->setBackgroundColor({0.97f, 0.97f, 0.98f, 1});
    screen->addSubview(cardView);

    PlatformView* title = PlatformView::create({0, 0, card.width, kTitleHeight});
    title->setText(kTitle, 17, {0.1f, 0.1f, 0.1f, 1});
    cardView->addSubview(title);

    PlatformView* message =
        PlatformView::create({kTextInset, kTitleHeight, card.width - 2 * kTextInset, messageHeight(width)});
    message->setWrappedText(kMessage, kTextPoints, {0.25f, 0.25f, 0.28f, 1});
    cardView->addSubview(message);

    // The buttons in card coordinates.
    const ViewRect cancelFrame = cancelButtonFrame(width, height);
    PlatformView* cancelButton =
        PlatformView::create({cancelFrame.x - card.x, cancelFrame.y - card.y, kButtonWidth, kButtonHeight});
    cancelButton->setText("Cancel", 15, {0.0f, 0.48f, 1.0f, 1});
    cancelButton->setTapHandler([this] { cancel(); });
    cardView->addSubview(cancelButton);

    const ViewRect signInFrame = signInButtonFrame(width, height);
    PlatformView* signInButton =
        PlatformView::create({signInFrame.x - card.x, signInFrame.y - card.y, kButtonWidth, kButtonHeight});
    signInButton->setBackgroundColor({0.0f, 0.48f, 1.0f, 1});
    signInButton->setText("Sign In", 15, {1, 1, 1, 1});
    signInButton->setTapHandler([this] { signIn(); });
    cardView->addSubview(signInButton);
    return screen;
}
