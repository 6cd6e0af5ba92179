#pragma once
// The platform side of the launch: sets up the clock, the device, the GL host and view, starts
// the platform services (a launch from a push, push registration, the Game Center handler, the
// analytics and offer-wall clients), hands the view to the director, runs the application's
// launch, holds the launch for at least 3.5 s, and then runs the main run loop until the window
// closes, its display goes away, a termination signal comes or the requested number of frames has
// run; any of the first three during the launch or its hold ends the run there. Every way the run
// ends saves the settings. While it runs it turns the window's events into the application's
// life cycle.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <functional>

#include "LaunchOptions.h"
#include "WindowLifecycle.h"
#include "tovik/platform/linux/GLHost.h"
#include "zamber/utils/StoreProductViewController.h"

class RootViewController;

namespace tovik {
class BackgroundThread;
class TKEAGLView;
}

class AppController : public StoreProductViewControllerDelegate {
public:
    // The push payload's key for the store item to show.
    static constexpr const char* kPushItemKey = "app";
    // User defaults: "ok" once the promotion server took the device token, and the last token sent.
    static constexpr const char* kTokenValidKey = "tokenvalide";
    static constexpr const char* kTokenNumberKey = "tokennumber";
    static constexpr const char* kTokenPath = "/iphone/pushnotification/token.php";
    static constexpr const char* kAppName = "vantrel";
    // The promotion server's answer to a token fits in this; anything larger is no "ok".
    static constexpr size_t kMaxTokenReplyBytes = 1024;
    static constexpr long kTokenConnectTimeoutMs = 3000;
    static constexpr long kTokenTotalTimeoutMs = 5000;

    // Returns the process's exit status.
    static int run(const LaunchOptions& options);

    // The controller of the running application; null outside run (tests make their own).
    static AppController* sharedController();

    // The controller on which the services present their sheets; null before the launch made
    // it. Setting retains the new one and releases the old (tests install their own).
    static RootViewController* rootViewController();
    static void setRootViewController(RootViewController* controller);

    AppController();
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The services' part of the launch, in order: a launch from a push with `pushItem` (empty:
    // none) shows its store sheet; unless the token is registered, push registration; the Game
    // Center handler; the analytics session; the offer-wall client.
    void startServices(const std::string& pushItem);

    // The application goes to the background: the game first, then the audio manager.
    void applicationDidEnterBackground();
    // The application comes back: the game first, then the audio manager.
    void applicationWillEnterForeground();
    // The window closes: the game's settings are saved (the user defaults are saved at exit).
    void applicationWillTerminate();
    // What the window's life cycle calls: the background and foreground above, and the back key
    // dispatched to the scene as a key event.
    WindowLifecycle::Handlers windowLifecycleHandlers();

    // A push arrived while running: its store item's web page opens.
    void didReceiveRemoteNotification(const std::map<std::string, std::string>& payload);
    // The push service gave the device token: it is kept under "tokennumber" and sent to the
    // promotion server on a background thread; a reply of exactly "ok" stores "ok" under
    // "tokenvalide", anything else leaves it for the next launch. No promotion server: nothing
    // is sent.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token);
    // Waits for a token request in flight (its answer is then on the main run loop).
    void waitForTokenRequest();

    // Shows `item` (a store item number; anything else is logged and ignored): its web page when
    // `direct`, otherwise the in-app store sheet, or the web page when the sheet can't load it.
    void openPush(const std::string& item, bool direct);
    // The store page of a pushed item, or "" when the item is no store item number.
    static std::string pushedItemURL(const std::string& item);
    // The token request's URL on `server`, or "" when there is no server.
    static std::string tokenRequestURL(const std::string& server, const std::string& token,
                                       const std::string& language);
    // The device token's description with every space and angle bracket removed.
    static std::string tokenText(const std::string& description);

    void productViewControllerDidFinish(StoreProductViewController* controller) override;

    // Called before every display-link tick, after the input and the scripted touches due
    // before it, with the coming tick's number and the view to deliver touches to: a program
    // that plays the game (tools/player) touches through it. Null for none.
    // `sink` takes touches in view points the way the window's and the script's go: the views
    // over the game first, then the scene.
    using TouchSink = std::function<void(tovik::EventTouch::EventCode, const std::vector<tovik::PlatformTouch>&)>;
    using TouchSource = std::function<void(uint64_t tick, tovik::TKEAGLView* view, const TouchSink& sink)>;
    static void setTouchSource(TouchSource source);

private:
    std::unique_ptr<tovik::BackgroundThread> _tokenRequest;
    StoreProductViewController* _pushSheet = nullptr;  // owned while its product loads
};
