#include "tovik/director/Director.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "tovik/2d/ActionManager.h"
#include "tovik/2d/AnimationCache.h"
#include "tovik/2d/DrawPrimitives.h"
#include "tovik/2d/FontAtlasCache.h"
#include "tovik/2d/FontFNT.h"
#include "tovik/2d/FontFreeType.h"
#include "tovik/2d/LabelAtlas.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/2d/TransitionScene.h"
#include "tovik/base/Configuration.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/Log.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Scheduler.h"
#include "tovik/base/StatsImage.h"
#include "tovik/director/Console.h"
#include "tovik/director/DirectorContext.h"
#include "tovik/platform/Application.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/UserDefault.h"
#include "tovik/renderer/GLProgramCache.h"
#include "tovik/renderer/GLProgramStateCache.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = SceneContext::EVENT_AFTER_DRAW;
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

Director* Director::s_sharedDirector = nullptr;
uint64_t Director::s_prevDrawnBatches = 0;
uint64_t Director::s_prevDrawnVertices = 0;

namespace {

const char* const kStatsImageKey = "/tk_fps_images";

void releaseLabel(LabelAtlas*& label) {
    if (label != nullptr) {
        label->release();
        label = nullptr;
    }
}

}  // namespace

namespace {
constexpr size_t kMatrixStackReserve = 16;
constexpr ptrdiff_t kScenesStackReserve = 15;
}

Director* Director::getInstance() {
    if (s_sharedDirector == nullptr) {
        // Stored before init runs, so everything init builds can already reach the director.
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        if (s_sharedDirector != nullptr) {
            DirectorContext::attach(s_sharedDirector);
            s_sharedDirector->init();
        }
    }
    return s_sharedDirector;
}

bool Director::init() {
    setDefaultValues();
    _scenesStack.reserve(kScenesStackReserve);
    _lastUpdate = new TimeOfDay();

    _scheduler = new Scheduler();
    // The system priority is the smallest: actions step before any other per-frame update.
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    // Dispatching starts once a GL view is set.
    _eventDispatcher = new EventDispatcher();
    _eventDispatcher->setEnabled(false);
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);
    initTextureCache();

    _modelViewMatrixStack.reserve(kMatrixStackReserve);
    _projectionMatrixStack.reserve(kMatrixStackReserve);
    _textureMatrixStack.reserve(kMatrixStackReserve);
    resetMatrixStack();
    _renderer = new Renderer();
    _console = new Console();
    setLogConsoleHook(&Director::logToConsole);
    return true;
}

void Director::setDefaultValues() {
    // No configuration file is loaded, so these defaults always apply: 60 frames per second,
    // statistics off, the 3D projection.
    Configuration* configuration = Configuration::getInstance();
    const double fps = configuration->getValue("tovik.fps", Value(60)).asDouble();
    _animationInterval = 1.0 / fps;
    _oldAnimationInterval = _animationInterval;
    _displayStats = configuration->getValue("tovik.display_fps", Value(false)).asBool();
    const std::string projection = configuration->getValue("tovik.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }
    const std::string pixelFormat =
        configuration->getValue("tovik.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }
    Texture2D::PVRImagesHavePremultipliedAlpha(
        configuration->getValue("tovik.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

void Director::initTextureCache() { _textureCache = new TextureCache(); }

void Director::destroyTextureCache() {
    if (_textureCache == nullptr) return;
    _textureCache->waitForQuit();
    _scheduler->unscheduleAllForTarget(_textureCache);
    _textureCache->release();
    _textureCache = nullptr;
}

void Director::logToConsole(const char* text) {
    if (s_sharedDirector != nullptr && s_sharedDirector->_console != nullptr) s_sharedDirector->_console->log(text);
}

Director::~Director() {
    releaseLabel(_FPSLabel);
    releaseLabel(_drawnBatchesLabel);
    releaseLabel(_drawnVerticesLabel);
    if (_runningScene != nullptr) {
        _runningScene->release();
        _runningScene = nullptr;
    }
    if (_console != nullptr) {
        setLogConsoleHook(nullptr);
        _console->release();
        _console = nullptr;
    }
    destroyTextureCache();
    delete _renderer;
    _renderer = nullptr;
    // Nodes may keep the scheduler alive; it must not call the manager after the manager goes.
    if (_scheduler != nullptr && _actionManager != nullptr) _scheduler->unscheduleUpdate(_actionManager);
    if (_actionManager != nullptr) _actionManager->release();
    if (_scheduler != nullptr) _scheduler->release();
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventAfterUpdate;
    delete _eventProjectionChanged;
    if (_eventDispatcher != nullptr) _eventDispatcher->release();
    delete _lastUpdate;
    if (_openGLView != nullptr) {
        _openGLView->release();
    }
    Configuration::destroyInstance();
    // Before the instance pointer goes, so that nothing a scene's release runs makes a new
    // director.
    _scenesStack.clear();
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
        DirectorContext::attach(nullptr);
    }
}

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) {
        return;
    }
    Configuration::getInstance()->gatherGPUInfo();
    if (view != nullptr) view->retain();
    if (_openGLView != nullptr) _openGLView->release();
    _openGLView = view;
    if (_openGLView != nullptr) {
        const uint64_t context = _openGLView->getGLContextSerial();
        if (context != 0 && context != _glContextSerial) {
            _glContextSerial = context;
            GL::setContextSerial(context);
            recreateGLObjects();
        }
        _winSizeInPoints = _openGLView->getDesignResolutionSize();
        _renderer->setWindowSize(_winSizeInPoints);
        createStatsLabel();
        setGLDefaultValues();
    }
    _renderer->initGLView();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setEnabled(true);
    }
}

// GL names are only valid in the context that made them, and a new context (a window made again,
// another host) knows none of the engine's: every cached program, program state, GL state and
// renderer buffer is forgotten and built again in the current context, file textures and font
// atlas pages are uploaded again. The old names are never deleted, since in the new context they
// may name its own objects. Objects that keep names of their own (texture atlases, draw nodes,
// render textures, mesh commands, labels' rendered text) see the new GL::contextSerial at their
// next draw and make theirs again then.
void Director::recreateGLObjects() {
    GL::invalidateStateCache();
    // Invalidating keeps the active texture unit, but a new context starts on unit 0: binding on
    // unit 0 puts the cache and the context in step.
    GL::bindTexture2DN(0, 0);
    DrawPrimitives::free();
    GLProgramCache::reloadDefaultGLPrograms();
    GLProgramStateCache::reloadAll();
    _renderer->recreateGLObjects();
    if (_textureCache != nullptr) {
        _textureCache->reloadAllTextures();
    }
    FontAtlasCache::reloadFontAtlases();
}

void Director::setWinSizeFromView(const Size& designSize) {
    _winSizeInPoints = designSize;
    _renderer->setWindowSize(_winSizeInPoints);
    createStatsLabel();
    setGLDefaultValues();
}

void Director::setGLDefaultValues() {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    setProjection(_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void Director::setViewport() {
    if (_openGLView != nullptr) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();
    switch (projection) {
        case Projection::_2D: {
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
            Mat4 orthographic;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthographic);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::_3D: {
            // The eye stands where the plane z = 0 shows just the window's height.
            const float zEye = size.height / 1.1566f;
            Mat4 perspective;
            Mat4 lookAt;
            Mat4::createPerspective(60, size.width / size.height, 10, zEye + size.height / 2, &perspective);
            Mat4::createLookAt(size.width / 2, size.height / 2, zEye, size.width / 2, size.height / 2, 0, 0, 1, 0,
                               &lookAt);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, perspective);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, lookAt);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::CUSTOM:
            break;
    }
    _projection = projection;
    GL::setProjectionMatrixDirty();
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

Vec2 Director::convertToGL(const Vec2& point) const {
    Mat4 transform;
    Mat4::multiply(getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION),
                   getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), &transform);
    const Mat4 inverse = transform.getInversed();
    const float zClip = transform.m[14] / transform.m[15];
    const Size glSize = _openGLView ? _openGLView->getDesignResolutionSize() : _winSizeInPoints;
    Vec4 clip(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1);
    Vec4 glCoord;
    inverse.transformVector(clip, &glCoord);
    return Vec2(glCoord.x / glCoord.w, glCoord.y / glCoord.w);
}

void Director::pause() {
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(1.0 / 4.0);  // a paused scene still draws, at 4 frames per second
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    _nextDeltaTimeZero = true;
}

void Director::calculateDeltaTime() {
    TimeOfDay now;
    Clock* clock = Clock::getCurrent();
    if (clock == nullptr || !clock->getTimeOfDay(now)) {
        _deltaTime = 0;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = static_cast<float>(now.seconds - _lastUpdate->seconds) +
                     static_cast<float>(now.microseconds - _lastUpdate->microseconds) / 1000000.0f;
        if (_deltaTime < 0) {
            _deltaTime = 0;  // the clock stepped back
        }
    }
    *_lastUpdate = now;
}

void Director::drawScene() {
    calculateDeltaTime();
    // A frame with no time passed has nothing to update, draw or present.
    if (_deltaTime < FLT_EPSILON) {
        return;
    }
    if (_openGLView != nullptr) {
        _openGLView->pollInputEvents();
    }
    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The switch point: after the update, so that changes asked for during it show at once.
    if (_nextScene != nullptr) {
        setNextScene();
    }
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Handed over once a frame: the visibility test reads it per node.
    _renderer->setWindowSize(_winSizeInPoints);
    if (_runningScene != nullptr) {
        // Only records render commands; the renderer draws them below.
        _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }
    if (_displayStats) {
        showStats();
    }
    _renderer->render();
    _eventDispatcher->dispatchEvent(_eventAfterDraw);
    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    ++_totalFrames;
    if (_openGLView != nullptr) {
        _openGLView->swapBuffers();
    }
    if (_displayStats) {
        TimeOfDay now;
        Clock* clock = Clock::getCurrent();
        if (clock != nullptr && clock->getTimeOfDay(now)) {
            _secondsPerFrame = static_cast<float>(now.seconds - _lastUpdate->seconds) +
                               static_cast<float>(now.microseconds - _lastUpdate->microseconds) / 1000000.0f;
        }
    }
}

void Director::showStats() {
    ++_frames;
    _accumDt += _deltaTime;
    if (_FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr) {
        return;
    }
    // Fixed buffers: the display must not allocate in frames that don't change it.
    char text[64];
    if (_accumDt > 0.1f) {
        _frameRate = _frames / _accumDt;
        _frames = 0;
        _accumDt = 0;
        std::snprintf(text, sizeof(text), "%.1f / %.3f", _frameRate, _secondsPerFrame);
        _FPSLabel->setString(text);
    }
    const auto batches = static_cast<uint64_t>(_renderer->getDrawnBatches());
    if (batches != s_prevDrawnBatches) {
        std::snprintf(text, sizeof(text), "GL calls:%6" PRIu64, batches);
        _drawnBatchesLabel->setString(text);
        s_prevDrawnBatches = batches;
    }
    const auto vertices = static_cast<uint64_t>(_renderer->getDrawnVertices());
    if (vertices != s_prevDrawnVertices) {
        std::snprintf(text, sizeof(text), "GL verts:%6" PRIu64, vertices);
        _drawnVerticesLabel->setString(text);
        s_prevDrawnVertices = vertices;
    }
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::createStatsLabel() {
    // The labels draw with GL objects: without a view there is no context to make them in.
    if (_openGLView == nullptr || _textureCache == nullptr) {
        return;
    }
    if (_FPSLabel != nullptr) {
        releaseLabel(_FPSLabel);
        releaseLabel(_drawnBatchesLabel);
        releaseLabel(_drawnVerticesLabel);
        _textureCache->removeTextureForKey(kStatsImageKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    const Texture2D::PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    auto* image = new (std::nothrow) Image();
    if (image == nullptr || !image->initWithImageData(tk_fps_images_png, tk_fps_images_len())) {
        if (image != nullptr) {
            image->release();
        }
        Texture2D::setDefaultAlphaPixelFormat(savedFormat);
        return;
    }
    Texture2D* texture = _textureCache->addImage(image, kStatsImageKey);
    image->release();

    const float scale = _contentScaleFactor > 0 ? _contentScaleFactor : 1.0f;
    auto makeLabel = [&](const char* initial) -> LabelAtlas* {
        LabelAtlas* label = LabelAtlas::create();
        if (label == nullptr || texture == nullptr) {
            return nullptr;
        }
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(initial, texture, 12, 32, '.');
        label->setScale(1.0f / scale);
        return label;
    };
    // New labels show their initial text: the next counts must be written whatever they are.
    s_prevDrawnBatches = 0;
    s_prevDrawnVertices = 0;
    _FPSLabel = makeLabel("00.0");
    _drawnBatchesLabel = makeLabel("000");
    _drawnVerticesLabel = makeLabel("00000");
    Texture2D::setDefaultAlphaPixelFormat(savedFormat);

    const float spacing = static_cast<float>(static_cast<int>(22 / scale));
    const Vec2 origin = getVisibleOrigin();
    if (_drawnVerticesLabel != nullptr) _drawnVerticesLabel->setPosition(Vec2(0, 2 * spacing) + origin);
    if (_drawnBatchesLabel != nullptr) _drawnBatchesLabel->setPosition(Vec2(0, spacing) + origin);
    if (_FPSLabel != nullptr) _FPSLabel->setPosition(origin);
}

void Director::purgeDirector() {
    _scheduler->unscheduleAll();
    _eventDispatcher->setEnabled(false);
    // The running scene, and a scene still waiting for its first frame (the run ended before
    // it, the launch's fade never started), exit and are cleaned up, so that their actions,
    // timers and listeners let them go. A transition cut short (the launch's fade, when the run
    // ends within it) leaves its scenes mid-change, the incoming one running: they go with it.
    for (Scene* ending : {_runningScene, _nextScene != _runningScene ? _nextScene : nullptr}) {
        if (ending == nullptr) continue;
        auto* transition = dynamic_cast<TransitionScene*>(ending);
        for (Scene* scene : {ending, transition != nullptr ? transition->getInScene() : nullptr,
                             transition != nullptr ? transition->getOutScene() : nullptr}) {
            if (scene == nullptr) continue;
            if (scene->isRunning()) scene->onExit();
            scene->cleanup();
        }
    }
    if (_runningScene != nullptr) _runningScene->release();
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.clear();
    // A frame recorded and never drawn is dropped, and what it kept goes while the GL context,
    // in which the nodes' GL objects are deleted, still exists.
    _renderer->clean();
    stopAnimation();
    releaseLabel(_FPSLabel);
    releaseLabel(_drawnBatchesLabel);
    releaseLabel(_drawnVerticesLabel);
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
    DrawPrimitives::free();
    // Before the texture cache and the GL state, as frames and animations hold textures.
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    GL::invalidateStateCache();
    // While the GL context still exists, so that the textures' names are deleted in it.
    destroyTextureCache();
    if (_openGLView != nullptr) {
        _openGLView->end();
        _openGLView->release();
        _openGLView = nullptr;
    }
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    release();
}

// ---- Scenes ----

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        return;
    }
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr || scene == _nextScene) {
        return;
    }
    if (_nextScene != nullptr) {
        // A second request before the switch: the first pending scene never runs.
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    // Pushed before the old top goes, so a scene that replaces itself is never released to death.
    _scenesStack.pushBack(scene);
    if (_scenesStack.size() > 1) {
        _scenesStack.erase(_scenesStack.size() - 2);
    }
    _nextScene = scene;
}

void Director::setNextScene() {
    if (_nextScene == nullptr) {
        return;
    }
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    const bool nextIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    // A transition that starts takes the outgoing scene's exit over.
    if (!nextIsTransition && _runningScene != nullptr) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) {
            _runningScene->cleanup();
        }
    }
    Scene* previous = _runningScene;
    _runningScene = _nextScene;
    _runningScene->retain();
    _nextScene = nullptr;
    if (previous != nullptr) {
        previous->release();
    }
    // A transition that ends has already entered its incoming scene.
    if (!runningIsTransition) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---- Matrix stacks ----

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    if (auto* stack = stackFor(type); stack != nullptr && !stack->empty()) {
        stack->back() = Mat4::IDENTITY;
    }
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (auto* stack = stackFor(type); stack != nullptr && !stack->empty()) {
        stack->back().multiply(mat);
    }
}

void Director::resetMatrixStack() {
    for (auto* stack : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        stack->clear();
        stack->push_back(Mat4::IDENTITY);
    }
}

// --- DisplayLinkDirector ---

void DisplayLinkDirector::startAnimation() {
    Clock* clock = Clock::getCurrent();
    if (clock == nullptr || !clock->getTimeOfDay(*_lastUpdate)) {
        *_lastUpdate = TimeOfDay();
    }
    _invalid = false;
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (!_invalid) {
        drawScene();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace tovik
