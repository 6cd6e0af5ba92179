#pragma once
// The engine's coordinator and the body of every frame.
//
// The director holds the GL view, the three matrix stacks and the projection, and runs one
// frame per display-link tick (DisplayLinkDirector::mainLoop, called by the platform's
// TKDirectorCaller): compute the time step, clear, draw, present, then clear the autorelease
// pool. Starting the animation goes through Application::setAnimationInterval, which restarts
// the display link; stopping only makes mainLoop ignore the ticks.
// Everything here runs on the main thread.

#include <cstdint>
#include <vector>

#include "tovik/2d/SceneContext.h"
#include "tovik/base/Ref.h"
#include "tovik/base/Vector.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"
#include "tovik/platform/Clock.h"

namespace tovik {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Renderer;
class Scene;
class TextureCache;
class Scheduler;

// The modules below reach the director through their own level's context (SceneContext and
// the contexts it extends), which the director installs when it is made: none includes this.
class Director : public Ref {
public:
    using Projection = SceneContext::Projection;

    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    // The director; the first call builds a DisplayLinkDirector and initialises it.
    static Director* getInstance();

    virtual bool init();
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    // Asks the next mainLoop to purge the director.
    void end() { _purgeDirectorInNextLoop = true; }
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // One frame: time step, update, clear, draw, present.
    void drawScene();

    // The root of the scene being shown, null before the first scene runs. The event
    // dispatcher orders scene-graph listeners by the drawing order under it.
    Scene* getRunningScene() const { return _runningScene; }
    // Pushes the scene on the stack and makes it the next scene, then starts the animation. The
    // game calls it once, at launch. A null scene is ignored.
    void runWithScene(Scene* scene);
    // Makes the scene the next one in place of the top of the stack; the outgoing scene will be
    // cleaned up. Nothing when the scene is already the next one; a scene still pending is exited
    // (when running) and cleaned up. A null scene is ignored; on an empty stack the scene is
    // pushed.
    void replaceScene(Scene* scene);
    // The switch to the next scene, run by drawScene. Switching to a transition leaves the
    // outgoing scene running; switching from a transition does not enter its incoming scene again.
    void setNextScene();
    Scene* getNextScene() const { return _nextScene; }
    // Whether the scene being replaced is cleaned up at the switch (set by replaceScene).
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    const Vector<Scene*>& getScenesStack() const { return _scenesStack; }

    Scheduler* getScheduler() const { return _scheduler; }
    // Steps every running action, first in each frame's update.
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    GLView* getOpenGLView() const { return _openGLView; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    // The debug console's command table; every log line passes through it.
    Console* getConsole() const { return _console; }
    // A view on another GL context than the previous one makes the director rebuild every GL
    // object it keeps (see recreateGLObjects).
    void setOpenGLView(GLView* view);
    // The GL view took a new design resolution: it becomes the window size.
    void setWinSizeFromView(const Size& designSize);
    void setGLDefaultValues();
    void setViewport();
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }

    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    // A point in the view (origin top left, y down, design points) in GL coordinates.
    Vec2 convertToGL(const Vec2& point) const;

    float getDeltaTime() const { return _deltaTime; }
    double getAnimationInterval() const { return _animationInterval; }
    uint32_t getTotalFrames() const { return _totalFrames; }
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // The statistics display: frame rate and seconds per frame, draw calls, vertices. Null until
    // a GL view is set (or when the statistics image can't be decoded).
    LabelAtlas* getFrameRateLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }

    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    Mat4 getMatrix(MATRIX_STACK_TYPE type) const;
    void resetMatrixStack();
    void recreateGLObjects();

protected:
    Director() = default;
    ~Director() override;

    void setDefaultValues();
    void calculateDeltaTime();
    // Counts the frame and, every tenth of a second, refreshes the labels; records them after
    // the scene.
    void showStats();
    // (Re)makes the three statistics labels over the built-in image, at the bottom left.
    void createStatsLabel();
    void purgeDirector();
    void initTextureCache();
    // Stops the texture cache's loader thread, waits for it, and releases the cache.
    void destroyTextureCache();

    // The log hook: hands the line to the shared director's console, if there is one.
    static void logToConsole(const char* text);

    std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type);
    const std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type) const;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    bool _purgeDirectorInNextLoop = false;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    float _deltaTime = 0;
    GLView* _openGLView = nullptr;
    // The context the engine's GL objects were made in (GLView::getGLContextSerial), 0 before
    // the first view.
    uint64_t _glContextSerial = 0;
    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;
    bool _displayStats = false;
    float _accumDt = 0;
    float _frameRate = 0;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    bool _paused = false;
    uint32_t _totalFrames = 0;
    uint32_t _frames = 0;
    float _secondsPerFrame = 0;
    TimeOfDay* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = false;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1;
    Renderer* _renderer = nullptr;
    // Retained; the next scene is held by the stack until it runs.
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;
    TextureCache* _textureCache = nullptr;
    Console* _console = nullptr;

    static Director* s_sharedDirector;
    // The counts the statistics labels show, so that they are rewritten only when they change.
    static uint64_t s_prevDrawnBatches;
    static uint64_t s_prevDrawnVertices;
};

// The matrix stack operations every visit of a node with children runs, inline so that the
// lower modules' context reaches them in one call.
inline std::vector<Mat4>* Director::stackFor(MATRIX_STACK_TYPE type) {
    switch (type) {
        case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW: return &_modelViewMatrixStack;
        case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION: return &_projectionMatrixStack;
        case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE: return &_textureMatrixStack;
    }
    return nullptr;
}

inline const std::vector<Mat4>* Director::stackFor(MATRIX_STACK_TYPE type) const {
    return const_cast<Director*>(this)->stackFor(type);
}

inline void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    if (auto* stack = stackFor(type)) {
        stack->push_back(stack->empty() ? Mat4::IDENTITY : stack->back());
    }
}

inline void Director::popMatrix(MATRIX_STACK_TYPE type) {
    auto* stack = stackFor(type);
    // The bottom entry stays: every stack always has a top.
    if (stack != nullptr && stack->size() > 1) {
        stack->pop_back();
    }
}

inline void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (auto* stack = stackFor(type); stack != nullptr && !stack->empty()) {
        stack->back() = mat;
    }
}

inline Mat4 Director::getMatrix(MATRIX_STACK_TYPE type) const {
    const auto* stack = stackFor(type);
    return stack != nullptr && !stack->empty() ? stack->back() : Mat4::IDENTITY;
}

// The director driven by the display link.
class DisplayLinkDirector : public Director {
public:
    void setAnimationInterval(double interval) override;
    void stopAnimation() override { _invalid = true; }
    void startAnimation() override;
    // One tick: purge when asked; otherwise, unless stopped, draw and clear the autorelease pool.
    void mainLoop() override;
    bool isAnimationStopped() const { return _invalid; }

private:
    friend class Director;
    DisplayLinkDirector() = default;

    bool _invalid = false;
};

}  // namespace tovik
