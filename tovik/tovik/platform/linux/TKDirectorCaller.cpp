/*
 * Keeps one lazily created instance that drives the director from the main run loop. startMainLoop
 * makes a display link whose callback runs doCaller at `_interval`. Each tick, doCaller makes the
 * GL view's context current and runs the director's main loop. destroy and the destructor both
 * stop the link before the instance goes away.
 */
#include "tovik/platform/linux/TKDirectorCaller.h"

#include "tovik/platform/GLView.h"
#include "tovik/platform/PlatformContext.h"
#include "tovik/platform/linux/DisplayLink.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/TKEAGLView.h"

namespace tovik {

TKDirectorCaller* TKDirectorCaller::s_sharedDirectorCaller = nullptr;

TKDirectorCaller* TKDirectorCaller::sharedDirectorCaller() {
    if (s_sharedDirectorCaller == nullptr) {
        s_sharedDirectorCaller = new TKDirectorCaller();
    }
    return s_sharedDirectorCaller;
}

void TKDirectorCaller::destroy() {
    if (s_sharedDirectorCaller != nullptr) {
        s_sharedDirectorCaller->stopMainLoop();
        delete s_sharedDirectorCaller;
        s_sharedDirectorCaller = nullptr;
    }
}

TKDirectorCaller::~TKDirectorCaller() { stopMainLoop(); }

void TKDirectorCaller::startMainLoop() {
    // Dropping any running link first keeps a second link from also calling doCaller.
    stopMainLoop();
    // The callback captures a raw `this`, so the link must be invalidated before the instance is
    // deleted; the destructor does this.
    _displayLink = std::make_shared<DisplayLink>([this] { doCaller(); });
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop(RunLoop::getMain());
}

void TKDirectorCaller::stopMainLoop() {
    if (_displayLink) {
        _displayLink->invalidate();
        _displayLink.reset();
    }
}

void TKDirectorCaller::setAnimationInterval(double seconds) {
    // For example, 0.5 seconds gives 30. setInterval alone does not restart the loop.
    _interval = static_cast<int>(seconds * 60.0);
    startMainLoop();
}

void TKDirectorCaller::doCaller() {
    PlatformContext* context = PlatformContext::get();
    // Other code may have changed the current context since the last tick.
    if (GLView* view = context->getOpenGLView()) {
        if (TKEAGLView* eaglView = view->getEAGLView()) {
            eaglView->makeCurrent();
        }
    }
    context->mainLoop();
}

}  // namespace tovik
