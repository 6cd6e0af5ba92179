#pragma once
// The stand-in for the platform's view controller: the thing the services' sheets (sign-in
// screen, leaderboard, compose and activity sheets) are presented on and are themselves.
//
// A controller presents at most one other controller at a time and keeps it retained until it
// is dismissed; the presented one knows who presents it. Presenting while already presenting
// is refused with a platform log line. A controller may make a view of itself (a panel drawn
// over the game); the root view controller shows the views of what it presents.

#include <string>

#include "tovik/base/Ref.h"

class PlatformView;

class ViewController : public tovik::Ref {
public:
    ~ViewController() override;

    // Presents `controller` over this one and retains it. False (nothing changes) when the
    // controller is null, is this one, is already presented, or this one already presents one.
    bool presentViewController(ViewController* controller, bool animated);
    // Dismisses what this controller presents; called on a presented controller with nothing
    // of its own presented, dismisses that controller itself (the platform's forwarding rule).
    void dismissViewControllerAnimated(bool animated);

    ViewController* getPresentedViewController() const { return _presented; }
    ViewController* getPresentingViewController() const { return _presenting; }
    // Whether the last presentation or dismissal of this controller was animated.
    bool wasAnimated() const { return _animated; }

    // The size of the controller's view in points (popovers anchor on it).
    float getViewWidth() const { return _viewWidth; }
    float getViewHeight() const { return _viewHeight; }
    void setViewSize(float width, float height);

    // For log lines.
    virtual std::string describe() const { return "ViewController"; }

    // A view showing this controller over a screen of `width` x `height` points, its buttons
    // answering for the player; null when it has none. Autoreleased.
    virtual PlatformView* makeView(double /*width*/, double /*height*/) { return nullptr; }

protected:
    ViewController() = default;
    // Told when this controller starts and stops presenting `controller`.
    virtual void didPresent(ViewController* /*controller*/) {}
    virtual void didDismiss(ViewController* /*controller*/) {}
    // Called once the controller is on screen; the stand-in sheets start their answers here.
    virtual void viewDidAppear() {}

private:
    ViewController* _presented = nullptr;
    ViewController* _presenting = nullptr;
    bool _animated = false;
    float _viewWidth = 0;
    float _viewHeight = 0;
};
