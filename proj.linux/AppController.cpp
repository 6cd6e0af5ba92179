#include "AppController.h"
#include "RootViewController.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tovik/base/Director.h"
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
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/platform/linux/TouchScript.h"
#include "tovik/platform/linux/VirtualClock.h"

namespace {

constexpr unsigned kDepth24Stencil8 = 0x88F0;

RootViewController* s_rootViewController = nullptr;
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
        std::fprintf(stderr, "vantrel: can't write the screenshot %s\n", path.c_str());
    }
    return written;
}

}  // namespace

void AppController::setTouchSource(TouchSource source) { s_touchSource = std::move(source); }

RootViewController* AppController::rootViewController() { return s_rootViewController; }

void AppController::setRootViewController(RootViewController* controller) {
    if (controller != nullptr) controller->retain();
    if (s_rootViewController != nullptr) s_rootViewController->release();
    s_rootViewController = controller;
}

int AppController::run(const LaunchOptions& options) {
    using namespace tovik;

    if (!options.device.empty()) DeviceProfile::setCurrent(options.device);
    if (!options.language.empty()) PreferredLanguages::setOverride(options.language);
    if (!options.homeDirectory.empty()) PlatformPaths::setHomeDirectory(options.homeDirectory);
    if (!options.resourceDirectory.empty()) PlatformPaths::setResourceDirectory(options.resourceDirectory);
    if (!options.promotionServer.empty()) Interstitiel::setServerAddress(options.promotionServer);
    const DeviceProfile& device = DeviceProfile::current();

    std::string error;
    TouchScript touchScript;
    if (!options.touchScript.empty() && !touchScript.load(options.touchScript, &error)) {
        std::fprintf(stderr, "vantrel: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<GLHost> host =
        GLHost::create(options.headless, device.pixelWidth(), device.pixelHeight(), "Vantrel", &error);
    if (!host) {
        std::fprintf(stderr, "vantrel: no OpenGL ES 2.0 context: %s\n", error.c_str());
        return 1;
    }

    // Headless runs keep virtual time, so the same inputs always give the same run.
    RealClock realClock;
    VirtualClock virtualClock;
    Clock::setCurrent(host->isHeadless() ? static_cast<Clock*>(&virtualClock) : &realClock);

    TKEAGLView* eaglView = TKEAGLView::viewWithFrame(host.get(), device.widthPoints, device.heightPoints,
                                                     device.contentScale, "EAGLColorFormat565", kDepth24Stencil8);
    eaglView->retain();
    // The root view controller, whose view is the GL view: the services present their sheets on it.
    RootViewController* rootViewController = RootViewController::create();
    rootViewController->setViewSize(eaglView->getBoundsWidth(), eaglView->getBoundsHeight());
    setRootViewController(rootViewController);
    rootViewController->createPromotionOverlay();
    Director* director = Director::getInstance();
    director->setOpenGLView(GLView::createWithEAGLView(eaglView));

    RunLoop* runLoop = RunLoop::getMain();
    host->setTouchHandler([eaglView](TouchPhase phase, const std::vector<PlatformTouch>& normalised) {
        std::vector<PlatformTouch> inPoints = normalised;
        for (PlatformTouch& touch : inPoints) {
            touch.x *= eaglView->getBoundsWidth();
            touch.y *= eaglView->getBoundsHeight();
        }
        eaglView->handleTouches(phase, inPoints);
    });
    // Input first, then the scripted touches due before the coming tick.
    runLoop->setInputPump([&] {
        const bool keepRunning = host->pumpEvents();
        touchScript.deliver(runLoop->getTicksFired() + 1, eaglView);
        if (s_touchSource) s_touchSource(runLoop->getTicksFired() + 1, eaglView);
        return keepRunning;
    });
    runLoop->setTickLimit(options.frames);
    bool screenshotsWritten = true;
    runLoop->setTickObserver([&](uint64_t tick) {
        for (const auto& shot : options.screenshots) {
            if (shot.frame == tick) screenshotsWritten = writeScreenshot(eaglView, shot.path) && screenshotsWritten;
        }
    });
    // Showing the window lays the view out once, which draws a first frame.
    runLoop->post([eaglView] { eaglView->layoutSubviews(); });

    Application::getInstance()->run();
    // A launch that made no scene has said why on the error stream; there is nothing to show.
    const bool launched = director->getRunningScene() != nullptr || director->getNextScene() != nullptr;
    if (launched) {
        runLoop->run();
    } else {
        // Without a single frame nothing drained the autorelease pool or the main queue (where
        // the promotion overlay's answer waits): drain both while the GL host still exists, as
        // the run loop would have.
        while (runLoop->runPostedWork() > 0) {
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    for (const auto& shot : options.screenshots) {
        if (launched && shot.frame == 0) screenshotsWritten = writeScreenshot(eaglView, shot.path) && screenshotsWritten;
    }

    // Purge the director now, while the context still exists.
    director->end();
    director->mainLoop();
    runLoop->setTickObserver(nullptr);
    runLoop->setInputPump(nullptr);
    host->setTouchHandler(nullptr);
    setRootViewController(nullptr);
    eaglView->release();
    Clock::setCurrent(nullptr);
    // What the platform saves on its own at exit: the user defaults; the private temporary
    // directory goes with the process. The audio device is closed here, while its music thread
    // can still be joined: left to the audio library's own exit code it can fail an assertion.
    StandardUserDefaults::destroyInstance();
    tovik::SimpleAudioEngine::end();
    PlatformPaths::removeTemporaryDirectory();
    return launched && screenshotsWritten ? 0 : 1;
}
