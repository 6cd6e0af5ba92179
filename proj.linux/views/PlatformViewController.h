#pragma once
// A view controller stand-in: one view, and at most one controller presented over it (a store
// sheet, a leaderboard). The application shell installs its root view controller here; the
// services present their sheets on it and put their banners into its view.

#include "tovik/base/Ref.h"
#include "views/PlatformView.h"

class PlatformViewController : public tovik::Ref {
public:
    // A controller whose view has `frame`. Autoreleased.
    static PlatformViewController* create(const ViewRect& frame);
    ~PlatformViewController() override;

    PlatformView* getView() const { return _view; }

    // Keeps `controller` and lays its view over this one's, filling it. Nothing happens while
    // another controller is presented: one sheet at a time, so a second can't bury the first
    // one's answer.
    void presentViewController(PlatformViewController* controller, bool animated);
    // Takes the presented controller's view away and gives the controller back.
    void dismissViewController(bool animated);
    PlatformViewController* getPresentedViewController() const { return _presented; }
    // Whether the last presentation or dismissal asked for animation.
    bool wasLastTransitionAnimated() const { return _lastTransitionAnimated; }

    // Whether the status bar stays hidden while this controller is on screen.
    virtual bool prefersStatusBarHidden() const { return false; }

    // The root view controller, as the application delegate exposes it; null until one is set.
    // Retained while installed.
    static PlatformViewController* getRoot();
    static void setRoot(PlatformViewController* controller);

protected:
    explicit PlatformViewController(const ViewRect& frame);

private:
    PlatformView* _view = nullptr;  // owned
    PlatformViewController* _presented = nullptr;  // owned while presented
    bool _lastTransitionAnimated = false;
};
