#pragma once
// The round hosted in-process as the launch hosts it: one GL context (640 x 960 pixels, one
// design point per pixel) for the whole process, the screen setup and the game's sprite sheets
// and fonts loaded by the application delegate from the built resources, a root view controller
// for the services' stand-ins, and the game's documents in a private home. Frames are run by the
// director on the context's virtual clock, 1/60 s each, as the display link runs them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "RootViewController.h"
#include "platform/ScratchDirectory.h"
#include "renderer/GLTestContext.h"
#include "gamecenter/GameCenter.h"
#include "scene/Home.h"
#include "scene/MainScene.h"
#include "services/LinuxServiceParts.h"
#include "settings/ScreenSetting.h"
#include "settings/Settings.h"
#include "sfx/GameSound.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/MenuItem.h"
#include "tovik/2d/Scene.h"
#include "tovik/audio/linux/AOOutputDevice.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/RunLoop.h"

namespace round_testing {

constexpr int kWidth = 640;
constexpr int kHeight = 960;

// The process's application, context and resources, made on first use.
struct RoundShared {
    std::unique_ptr<tovik::testing::ScratchDirectory> home = std::make_unique<tovik::testing::ScratchDirectory>();
    std::unique_ptr<AppDelegate> application = std::make_unique<AppDelegate>();
    tovik::testing::GLTestContext context;
    bool ready = false;
    // Why the round can't be hosted, when it can't.
    std::string error;
    explicit RoundShared(int width = kWidth, int height = kHeight) {
        const std::string resources = std::string(TOVIK_BUILD_DIR) + "/Resources";
        tovik::PlatformPaths::setHomeDirectory(home->path());
        tovik::PlatformPaths::setResourceDirectory(resources);
        tovik::FileUtils::destroyInstance();
        if (!context.setUp(width, height, &error)) {
            error = "no OpenGL ES 2.0 context: " + error;
            return;
        }
        ScreenSetting::init(tovik::Director::getInstance()->getOpenGLView());
        AppController::setRootViewController(RootViewController::create());
        // The round runs over the services the program installs at launch.
        LinuxServiceParts::install();
        GameCenter::start();
        // The sound tests listen to the mix; no sound card is needed.
        tovik::AOOutputDevice::useLoopback(44100);
        ready = application->loadResource();
        // The round is tested silent; the sound tests switch effects on themselves.
        GameSound::getInstance()->setSoundEffectEnabled(false);
        if (!ready) {
            error = "the game's resources don't load from " + resources;
            return;
        }
        warmUp();
    }

    // The process's application is the round's again: a test that made one of its own (the
    // shell's controller tests) leaves none behind when it ends, and the screen settings ask the
    // application which kind of device the game runs on.
    void reclaimApplication() {
        if (tovik::Application::getInstance() == application.get()) return;
        application = std::make_unique<AppDelegate>();
    }

    // One title screen drawn and let go, so that what the first one in a process does (the
    // interstitial request, shaders and caches made on first use) is behind every test.
    void warmUp() {
        tovik::Director* director = tovik::Director::getInstance();
        director->runWithScene(MainScene::create());
        for (int i = 0; i < 3; ++i) {
            context.clock().advanceMicroseconds(16667);
            director->drawScene();
        }
        director->replaceScene(tovik::Scene::create());
        context.clock().advanceMicroseconds(16667);
        director->drawScene();
        while (tovik::RunLoop::getMain()->runPostedWork() > 0) {
        }
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

inline RoundShared*& roundShared() {
    static RoundShared* shared = nullptr;
    return shared;
}

// The process's round host, made on first use; null, with the reason in `error`, when it can't
// be made (no GL context, or resources that don't load).
inline RoundShared* roundHost(std::string* error = nullptr) {
    RoundShared*& shared = roundShared();
    if (shared == nullptr) shared = new RoundShared();
    if (!shared->ready && error != nullptr) *error = shared->error;
    return shared->ready ? shared : nullptr;
}

// The title screen's play button: the first item of its menu.
inline tovik::MenuItem* playButton(Home* title) {
    return static_cast<tovik::MenuItem*>(title->getMenu()->getChildren().at(0));
}

// Picks the theme the next scene is built in, through the settings' own rule.
inline void chooseTheme(int theme) {
    Settings* settings = Settings::getInstance();
    while (settings->getBackground() != theme) settings->setBackground();
}

// A test with the round's world. The director keeps running between tests (ending it would
// purge the loaded sheets); at the end of each test an empty scene replaces whatever runs, so
// the round's scene and everything in it are let go, and the main queue is emptied. Without a
// GL context or the built resources every test fails: a broken build or install must not pass.
class RoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        _shared = roundHost(&error);
        if (_shared == nullptr) FAIL() << "the round can't be hosted: " << error;
        _shared->reclaimApplication();
        ASSERT_TRUE(_shared->context.attach());
    }
    void TearDown() override {
        if (_shared == nullptr) return;
        tovik::Director::getInstance()->replaceScene(tovik::Scene::create());
        frames(1);
        while (tovik::RunLoop::getMain()->runPostedWork() > 0) {
        }
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs scene at once (no transition) and draws its first frame.
    MainScene* start(MainScene* scene) {
        tovik::Director* director = tovik::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        frames(1);
        return scene;
    }

    // A scene started from its title screen and scrolled in: the character stands ready at 200.
    MainScene* playing() {
        MainScene* scene = start(MainScene::create());
        scene->startGame();
        for (int i = 0; i < 60 && scene->getState() != MainScene::Playing; ++i) frames(1);
        frames(20);  // the spring settles
        return scene;
    }

    // n frames of 1/60 s: input, update, a scene switch when one is due, drawing.
    void frames(int n) {
        tovik::Director* director = tovik::Director::getInstance();
        for (int i = 0; i < n; ++i) {
            _shared->context.clock().advanceMicroseconds(16667);
            director->drawScene();
            tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    MainScene* running() const {
        return dynamic_cast<MainScene*>(tovik::Director::getInstance()->getRunningScene());
    }

    RoundShared* _shared = nullptr;
};

// Ends the director and lets the private home go after the last test of the executable. The
// GL context's host stays to the end of the process, as the other GL tests keep theirs.
class RoundEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        RoundShared* shared = roundShared();
        if (shared == nullptr || !shared->home) return;
        if (shared->ready) shared->context.tearDown();
        shared->ready = false;
        AppController::setRootViewController(nullptr);
        tovik::PlatformPaths::setHomeDirectory("");
        shared->home.reset();
    }
};

inline ::testing::Environment* const s_roundEnvironment =
    ::testing::AddGlobalTestEnvironment(new RoundEnvironment);

}  // namespace round_testing
