#include "AppController.h"
#include "LaunchHold.h"
#include "LaunchImage.h"
#include "RootViewController.h"
#include "TerminationSignals.h"
#include "WindowLifecycle.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gamecenter/GameCenterApple.h"
#include "promo/Interstitiel.h"
#include "scene/utils/GameRandom.h"
#include "services/AnalyticsClient.h"
#include "services/LinuxServiceParts.h"
#include "services/OfferWallClient.h"
#include "services/RemoteNotifications.h"
#include "services/ServiceCallLog.h"
#include "services/ServiceSettings.h"
#include "settings/Settings.h"
#include "tovik/audio/linux/AOAudioManager.h"
#include "tovik/base/BackgroundThread.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventKeyboard.h"
#include "tovik/platform/linux/HttpClient.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "views/OverlayRenderer.h"
#include "views/OverlayTouchRouter.h"
#include "views/PlatformViewController.h"
#include "zamber/twitter/ShareOutbox.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/utils/URLOpener.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Application.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/Image.h"
#include "tovik/audio/linux/SimpleAudioEngine_linux.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/GLHost.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PreferredLanguages.h"
#include "tovik/platform/linux/RealClock.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/platform/linux/TouchScript.h"
#include "tovik/platform/linux/VirtualClock.h"

namespace {

constexpr unsigned kDepth24Stencil8 = 0x88F0;

RootViewController* s_rootViewController = nullptr;
AppController* s_sharedController = nullptr;

// Store item numbers are decimal digits; a longer one than any store uses is no item either.
bool isStoreItem(const std::string& item) {
    return !item.empty() && item.size() <= 19 && item.find_first_not_of("0123456789") == std::string::npos;
}

// Query text: letters, digits and "-._~" stay, everything else is percent-encoded.
std::string encodeQueryValue(const std::string& text) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 15];
        }
    }
    return encoded;
}

std::string firstPreferredLanguage() {
    const auto languages = tovik::StandardUserDefaults::getInstance()->objectForKey("AppleLanguages");
    if (!languages || languages->kind() != tovik::PropertyListObject::Kind::Array || languages->items().empty()) {
        return "en";
    }
    return languages->items().front().text();
}
AppController::TouchSource s_touchSource;

bool writeScreenshot(tovik::TKEAGLView* view, const std::string& path) {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    bool written = false;
    if (view->readPixels(pixels, width, height)) {
        auto* image = new tovik::Image();
        written = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) &&
                  image->saveToFile(path, false);
        image->release();
    }
    if (!written) {
        tovik::platformLog("can't write the screenshot %s", path.c_str());
    }
    return written;
}

}  // namespace

void AppController::setTouchSource(TouchSource source) { s_touchSource = std::move(source); }

RootViewController* AppController::rootViewController() { return s_rootViewController; }

AppController* AppController::sharedController() { return s_sharedController; }

AppController::AppController() = default;

AppController::~AppController() {
    if (_tokenRequest) _tokenRequest->stopAndJoin();
    if (_pushSheet) {
        _pushSheet->setDelegate(nullptr);
        _pushSheet->release();
    }
}

void AppController::startServices(const std::string& pushItem) {
    // A launch from a push shows the pushed item in the store sheet once the launch is over.
    if (!pushItem.empty()) {
        ServiceCallLog::record("push", "launchedFromPush", pushItem);
        tovik::RunLoop::getMain()->post([this, pushItem] { openPush(pushItem, false); });
    }
    const auto tokenValid = tovik::StandardUserDefaults::getInstance()->objectForKey(kTokenValidKey);
    if (!tokenValid || tokenValid->text() != "ok") {
        RemoteNotifications::registerUserNotificationSettings(RemoteNotifications::kAllTypes);
        RemoteNotifications::registerForRemoteNotifications([this](const std::vector<uint8_t>& token) {
            didRegisterForRemoteNotificationsWithDeviceToken(token);
        });
    }
    GameCenterApple::start();
    ServiceCallLog::record("gamecenter", "setAuthenticateHandler");
    const ServiceSettings settings = ServiceSettings::fromEnvironment();
    AnalyticsClient::startSession(settings.analyticsKey);
    OfferWallClient::connect(settings.offerWallAppId, settings.offerWallSecret, {{OfferWallClient::kLoggingOption, "on"}});
}

void AppController::applicationDidEnterBackground() {
    ServiceCallLog::record("shell", "applicationDidEnterBackground");
    if (tovik::Application* application = tovik::Application::getInstance()) application->applicationDidEnterBackground();
    // Only a manager the game started has sounds to pause.
    if (tovik::AOAudioManager* audio = tovik::AOAudioManager::existingManager()) audio->applicationWillResignActive();
}

void AppController::applicationWillEnterForeground() {
    ServiceCallLog::record("shell", "applicationWillEnterForeground");
    if (tovik::Application* application = tovik::Application::getInstance()) application->applicationWillEnterForeground();
    if (tovik::AOAudioManager* audio = tovik::AOAudioManager::existingManager()) audio->applicationDidBecomeActive();
}

void AppController::applicationWillTerminate() {
    ServiceCallLog::record("shell", "applicationWillTerminate");
    Settings::getInstance()->save();
}

WindowLifecycle::Handlers AppController::windowLifecycleHandlers() {
    return {[this] { applicationDidEnterBackground(); }, [this] { applicationWillEnterForeground(); },
            [](bool pressed) {
                tovik::EventKeyboard back(tovik::EventKeyboard::KeyCode::KEY_BACK, pressed);
                tovik::Director::getInstance()->getEventDispatcher()->dispatchEvent(&back);
            }};
}

void AppController::didReceiveRemoteNotification(const std::map<std::string, std::string>& payload) {
    const auto item = payload.find(kPushItemKey);
    if (item == payload.end()) return;
    openPush(item->second, true);
}

std::string AppController::tokenText(const std::string& description) {
    std::string text;
    for (const char c : description) {
        if (c != ' ' && c != '<' && c != '>') text += c;
    }
    return text;
}

std::string AppController::tokenRequestURL(const std::string& server, const std::string& token,
                                           const std::string& language) {
    if (server.empty()) return "";
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + kTokenPath + "?token=" + encodeQueryValue(token) + "&lang=" + encodeQueryValue(language) +
           "&app=" + kAppName;
}

void AppController::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) {
    const std::string text = tokenText(RemoteNotifications::describe(token));
    const std::string url = tokenRequestURL(Interstitiel::getServerAddress(), text, firstPreferredLanguage());
    tovik::StandardUserDefaults* defaults = tovik::StandardUserDefaults::getInstance();
    defaults->setObject(kTokenNumberKey, tovik::PropertyListObject::string(text));
    defaults->synchronize();
    if (url.empty()) {
        tovik::platformLog("no promotion server: the device token waits for the next launch");
        return;
    }
    if (_tokenRequest && _tokenRequest->isRunning()) return;
    // The request runs beside the launch (a slow server never holds the main thread) and its
    // answer is stored on the main run loop.
    _tokenRequest = std::make_unique<tovik::BackgroundThread>();
    _tokenRequest->start("device token", [url](const std::atomic<bool>& stopRequested) {
        tovik::HttpLimits limits;
        limits.connectTimeoutMs = kTokenConnectTimeoutMs;
        limits.totalTimeoutMs = kTokenTotalTimeoutMs;
        limits.maxBodyBytes = kMaxTokenReplyBytes;
        limits.cancel = &stopRequested;
        const tovik::HttpResponse response = tovik::HttpClient::get(url, limits);
        const bool accepted = response.ok && response.body == "ok";
        const std::string why = response.ok ? "the reply isn't ok" : response.error;
        tovik::RunLoop::getMain()->post([accepted, why] {
            tovik::StandardUserDefaults* defaults = tovik::StandardUserDefaults::getInstance();
            if (accepted) {
                defaults->setObject(kTokenValidKey, tovik::PropertyListObject::string("ok"));
                defaults->synchronize();
            } else {
                tovik::platformLog("the device token wasn't registered (%s); trying again at the next launch",
                                   why.c_str());
            }
        });
    });
}

void AppController::waitForTokenRequest() {
    if (_tokenRequest) _tokenRequest->join();
}

std::string AppController::pushedItemURL(const std::string& item) {
    if (!isStoreItem(item)) return "";
    return "http://" + StoreUtilsApple::getStoreHost() + "/app/id" + item + "?mt=8";
}

void AppController::openPush(const std::string& item, bool direct) {
    const std::string url = pushedItemURL(item);
    if (url.empty()) {
        tovik::platformLog("a push named no store item (%s); ignored", item.c_str());
        return;
    }
    ServiceCallLog::record("push", "openPush", item + (direct ? " true" : " false"));
    if (direct) {
        URLOpener::getCurrent()->openURL(url, nullptr);
        return;
    }
    // Kept until the load answers; one that never answers goes with this controller.
    if (_pushSheet) {
        _pushSheet->setDelegate(nullptr);
        _pushSheet->release();
    }
    _pushSheet = StoreProductViewController::create();
    _pushSheet->retain();
    _pushSheet->setDelegate(this);
    _pushSheet->loadProductWithParameters(item, [this, url](bool loaded, const StoreError*) {
        StoreProductViewController* sheet = _pushSheet;
        _pushSheet = nullptr;
        PlatformViewController* root = PlatformViewController::getRoot();
        if (loaded && root != nullptr) {
            root->presentViewController(sheet, true);
        } else {
            sheet->setDelegate(nullptr);
            URLOpener::getCurrent()->openURL(url, nullptr);
        }
        sheet->release();
    });
}

void AppController::productViewControllerDidFinish(StoreProductViewController* controller) {
    if (RootViewController* root = rootViewController()) {
        root->productViewControllerDidFinish(controller);
    } else if (PlatformViewController* rootView = PlatformViewController::getRoot()) {
        rootView->dismissViewController(true);
    }
}

void AppController::setRootViewController(RootViewController* controller) {
    if (controller != nullptr) controller->retain();
    if (s_rootViewController != nullptr) s_rootViewController->release();
    s_rootViewController = controller;
}

int AppController::run(const LaunchOptions& options) {
    using namespace tovik;

    // The game's service fronts reach the platform only through the parts handed to them here.
    LinuxServiceParts::install();
    if (!options.device.empty()) DeviceProfile::setCurrent(options.device);
    if (!options.language.empty()) PreferredLanguages::setOverride(options.language);
    if (!options.homeDirectory.empty()) PlatformPaths::setHomeDirectory(options.homeDirectory);
    if (!options.resourceDirectory.empty()) PlatformPaths::setResourceDirectory(options.resourceDirectory);
    if (!options.promotionServer.empty()) Interstitiel::setServerAddress(options.promotionServer);
    // A write past a file-size limit fails with EFBIG, and is logged as every failed save is,
    // instead of ending the run.
    std::signal(SIGXFSZ, SIG_IGN);
    // A save killed half-way leaves its temporary file beside the file it saves (behind a link,
    // beside the file the link leads to), and nothing else would remove it; the file of a save in
    // progress in a copy of the game running beside this one is held by that copy, and stays.
    for (const std::string& directory : {PlatformPaths::documentsDirectory(), PlatformPaths::configDirectory(),
                                         PlatformPaths::cachesDirectory(), ShareOutbox::directory()}) {
        KeptFile::removeStaleTemporaryFiles(directory);
    }
    // A killed run leaves its temporary directory behind too.
    PlatformPaths::removeStaleTemporaryDirectories();
    const DeviceProfile& device = DeviceProfile::current();

    std::string error;
    TouchScript touchScript;
    if (!options.touchScript.empty() && !touchScript.load(options.touchScript, &error)) {
        platformLog("%s", error.c_str());
        return 2;
    }
    const TerminationSignals terminationSignals;
    std::unique_ptr<GLHost> host =
        GLHost::create(options.headless, device.pixelWidth(), device.pixelHeight(), "Vantrel", &error);
    if (!host) {
        platformLog("%s", error.c_str());
        return 1;
    }

    // A close, a display gone or a termination signal during the launch or its hold ends the run
    // there, before the first frame, at the next step of the launch; the input the hold leaves
    // queued waits for that frame.
    bool endedInTheLaunch = false;
    const auto endRequested = [&] {
        endedInTheLaunch = endedInTheLaunch || TerminationSignals::requested() || host->quitPending();
        return endedInTheLaunch;
    };
    // What the platform saves on its own at exit: the user defaults; the private temporary
    // directory goes with the process. The audio device is closed here, while its music thread
    // can still be joined: left to the audio library's own exit code it can fail an assertion.
    const auto endProcessWideParts = [] {
        StandardUserDefaults::destroyInstance();
        tovik::SimpleAudioEngine::end();
        PlatformPaths::removeTemporaryDirectory();
    };
    // Making the window (or the GL context) is the launch's first long step: a run asked to end
    // during it ends here, nothing of the game made yet but its settings, saved as at every end.
    if (endRequested()) {
        AppController().applicationWillTerminate();
        endProcessWideParts();
        return 0;
    }

    // One seed for the whole run, before anything draws a random number: the launch's theme, then
    // every scene's columns and birds come from it. The game's generator is its own, so the
    // libraries the launch loads (an audio backend draws from rand() while opening its device)
    // leave the world as the seed makes it.
    const uint32_t seed = options.worldSeed(host->isHeadless());
    GameRandom::seed(seed);

    // Headless runs keep virtual time, so the same inputs always give the same run.
    RealClock realClock;
    VirtualClock virtualClock;
    Clock::setCurrent(host->isHeadless() ? static_cast<Clock*>(&virtualClock) : &realClock);
    LaunchHold launchHold(*Clock::getCurrent());

    AppController controller;
    s_sharedController = &controller;
    controller.startServices(options.pushItem);
    ServiceCallLog::record("shell", "window", std::to_string(device.pixelWidth()) + "x" + std::to_string(device.pixelHeight()));
    // The launch draws its theme against the stored one, and the world follows from what the
    // draw leaves of the seed's numbers: --seed replays this world from a home storing this theme.
    const long storedTheme = Settings::getInstance()->getStoredBackground();
    ServiceCallLog::record("shell", "seed", std::to_string(seed) + " storedTheme " + std::to_string(storedTheme));

    TKEAGLView* eaglView = TKEAGLView::viewWithFrame(host.get(), device.widthPoints, device.heightPoints,
                                                     device.contentScale, "EAGLColorFormat565", kDepth24Stencil8);
    eaglView->retain();
    ServiceCallLog::record("shell", "glview", "RGB565 depth24stencil8");
    // The root view controller, whose view is the GL view: the services present their sheets on it.
    RootViewController* rootViewController = RootViewController::create();
    rootViewController->setViewSize(eaglView->getBoundsWidth(), eaglView->getBoundsHeight());
    setRootViewController(rootViewController);
    // The view the banners, the promotion overlay and the store sheets are put in, over the game.
    PlatformViewController::setRoot(
        rootViewController->makeRootView(eaglView->getBoundsWidth(), eaglView->getBoundsHeight()));
    ServiceCallLog::record("shell", "rootViewController");
    rootViewController->createPromotionOverlay();
    ServiceCallLog::record("shell", "loadAd");
    Director* director = Director::getInstance();
    director->setOpenGLView(GLView::createWithEAGLView(eaglView));
    // The launch image is up from here until the hold ends.
    std::unique_ptr<LaunchImage> launchImage;
    if (!endRequested()) {
        launchImage = std::make_unique<LaunchImage>(
            LaunchImage::pathFor(PlatformPaths::resourceDirectory(), device.pixelWidth(), device.pixelHeight()));
        launchImage->draw(eaglView);
        eaglView->swapBuffers();
    }

    RunLoop* runLoop = RunLoop::getMain();
    // Touches reach the views over the game first; what they leave goes to the scene.
    OverlayTouchRouter overlayTouches;
    auto touchSink = [eaglView, &overlayTouches](EventTouch::EventCode phase,
                                                 const std::vector<PlatformTouch>& touches) {
        PlatformViewController* root = PlatformViewController::getRoot();
        const std::vector<PlatformTouch> forScene =
            overlayTouches.route(root ? root->getView() : nullptr, phase, touches);
        if (!forScene.empty()) eaglView->handleTouches(phase, forScene);
    };
    const AppController::TouchSink sceneSink = touchSink;
    // The window's fingers come in the view's points, as the script's do.
    host->setTouchHandler(touchSink);
    // Input first, then the scripted touches due before the coming tick.
    runLoop->setInputPump([&] {
        const bool keepRunning = host->pumpEvents() && !TerminationSignals::requested();
        touchScript.deliver(runLoop->getTicksFired() + 1, touchSink);
        if (s_touchSource) s_touchSource(runLoop->getTicksFired() + 1, eaglView, sceneSink);
        return keepRunning;
    });
    // The views over the game, drawn over each frame the game shows.
    OverlayRenderer overlay(PlatformPaths::resourceDirectory() + "/fonts/manteka.ttf");
    WindowLifecycle lifecycle(controller.windowLifecycleHandlers());
    host->setWindowEventHandler([&lifecycle](WindowEvent event) { lifecycle.handle(event); });
    runLoop->setTickLimit(options.frames);
    bool screenshotsWritten = true;
    runLoop->setTickObserver([&](uint64_t tick) {
        for (const auto& shot : options.screenshots) {
            if (shot.frame == tick) screenshotsWritten = writeScreenshot(eaglView, shot.path) && screenshotsWritten;
        }
    });
    // Showing the window lays the view out once, which draws a first frame.
    runLoop->post([eaglView] { eaglView->layoutSubviews(); });

    ServiceCallLog::record("shell", "run");
    // The game's launch stops between its steps too once the run is asked to end
    // (Application::endRequested), leaving no scene.
    if (!endRequested()) Application::getInstance()->run();
    // A launch that made no scene, unless the run was asked to end during it, has said why on the
    // error stream; there is nothing to show.
    const bool launched = director->getRunningScene() != nullptr || director->getNextScene() != nullptr;
    if (!launched && endRequested()) controller.applicationWillTerminate();
    if (launched) {
        // Drawn again for the hold, now that the game's launch has set the design resolution; a
        // window shows it again at every refresh.
        launchImage->draw(eaglView);
        for (const auto& shot : options.screenshots) {
            if (shot.launch) screenshotsWritten = writeScreenshot(eaglView, shot.path) && screenshotsWritten;
        }
        eaglView->swapBuffers();
        double heldSeconds = 0;
        if (!endRequested()) {
            heldSeconds = host->isHeadless() ? launchHold.finish() : launchHold.finish([&] {
                if (endRequested()) return false;
                launchImage->draw(eaglView);
                eaglView->swapBuffers();
                return true;
            });
        }
        launchImage.reset();
        if (!endedInTheLaunch) {
            // The token request started with the launch; like the launch, it is over before the
            // first frame (its own time limits bound the wait).
            controller.waitForTokenRequest();
            ServiceCallLog::record("shell", "launchHeld", std::to_string(heldSeconds));
            // The launch image stood alone; from the first frame on, every frame the view
            // presents carries the views over the game, scene transitions included.
            overlay.showOver(eaglView);
            runLoop->run();
        }
        controller.applicationWillTerminate();
    }
    // Every background thread ends here, mid-download if need be, while everything it reports
    // to still exists; what they posted on their way out (their references, the promotion
    // overlay's answer) runs now, while the GL host still exists.
    BackgroundThread::stopAll();
    while (runLoop->runPostedWork() > 0) {
    }
    // Timers still pending (a fade cut short by the end of the run) go unfired, and what they
    // keep goes with them, while the views they keep can still be let go.
    runLoop->cancelAllTimers();
    // A run that ended before its first frame (a failed launch, or a quit during the launch
    // image) never drained the autorelease pool, which still holds the launch's objects, the GL
    // view among them: they go now, while the GL host they were made in still exists.
    PoolManager::getInstance()->getCurrentPool()->clear();

    for (const auto& shot : options.screenshots) {
        if (launched && !shot.launch && shot.frame == 0) screenshotsWritten = writeScreenshot(eaglView, shot.path) && screenshotsWritten;
    }

    overlay.showOver(nullptr);
    overlay.visit(nullptr);
    launchImage.reset();
    // Purge the director now, while the context still exists.
    director->end();
    director->mainLoop();
    runLoop->setTickObserver(nullptr);
    runLoop->setInputPump(nullptr);
    host->setTouchHandler(nullptr);
    host->setWindowEventHandler(nullptr);
    PlatformViewController::setRoot(nullptr);
    setRootViewController(nullptr);
    s_sharedController = nullptr;
    eaglView->release();
    Clock::setCurrent(nullptr);
    endProcessWideParts();
    return (launched || endedInTheLaunch) && screenshotsWritten ? 0 : 1;
}
