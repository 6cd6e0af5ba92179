/*
 * Connects an engine video widget to a TKMoviePlayerController. setURL resolves a file or a
 * network URL, creates and retains the player, and routes its state and finish handlers back here.
 * It also registers a per-frame update and an after-draw listener. Each frame, update steps the
 * player. After the scene is drawn, draw() maps the player's view frame from view points to design
 * points, fitting the video's aspect when the ratio is kept, and renders the latest texture
 * through one retained sprite. cleanup() undoes all of this before a new URL is set and on
 * destruction.
 */
#include "tovik/ui/linux/UIVideoViewWrapperIos.h"

#include <algorithm>

#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/Log.h"
#include "tovik/base/Scheduler.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/ui/linux/TKMoviePlayerController.h"

namespace tovik {
namespace ui {

namespace {

// Percent-encodes a local path for a file:// URI.
std::string fileURI(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace

UIVideoViewWrapperIos* UIVideoViewWrapperIos::init(TKVideoPlayerOwner* videoPlayer) {
    auto* wrapper = new UIVideoViewWrapperIos();
    wrapper->_videoPlayer = videoPlayer;
    wrapper->autorelease();
    return wrapper;
}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    cleanup();
    _videoPlayer = nullptr;
    if (_picture != nullptr) {
        _picture->release();
    }
}

void UIVideoViewWrapperIos::cleanup() {
    if (_moviePlayer == nullptr) {
        return;
    }
    // Tears down in reverse order of setURL; the early return makes a second call do nothing.
    SceneContext* context = SceneContext::get();
    context->getScheduler()->unscheduleUpdate(this);
    if (_afterDrawListener != nullptr) {
        context->getEventDispatcher()->removeEventListener(_afterDrawListener);
        _afterDrawListener = nullptr;
    }
    // The handlers are cleared before stop(), so the Stopped state it reports and the finish it
    // defers reach no wrapper.
    _moviePlayer->setStateChangedHandler(nullptr);
    _moviePlayer->setFinishedHandler(nullptr);
    _moviePlayer->stop();
    _moviePlayer->release();
    _moviePlayer = nullptr;
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relPath) {
    // Absolute paths skip the resource search. An empty search result falls back to the input, so
    // setURL's existence check logs it.
    if (!relPath.empty() && relPath[0] == '/') {
        return relPath;
    }
    const std::string found = FileUtils::getInstance()->fullPathForFilename(relPath);
    return found.empty() ? relPath : found;
}

void UIVideoViewWrapperIos::setURL(int videoSource, const std::string& videoUrl) {
    // Any previous player, update and listener go first; a refused file or a failed create leaves
    // the wrapper with no player.
    cleanup();
    TKMoviePlayerController* player = nullptr;
    if (videoSource == 1) {
        player = TKMoviePlayerController::create(videoUrl, TKMoviePlayerController::SourceType::Streaming);
    } else {
        const std::string path = fullPathFromRelativePath(videoUrl);
        if (path.empty() || !FileUtils::getInstance()->isFileExist(path)) {
            tovik::log("Video: no video file at %s", videoUrl.c_str());
            return;
        }
        player = TKMoviePlayerController::create(fileURI(path), TKMoviePlayerController::SourceType::File);
    }
    if (player == nullptr) {
        return;
    }
    _moviePlayer = player;
    // create() returns an autoreleased player; this retain is the one that cleanup() releases.
    _moviePlayer->retain();
    _moviePlayer->setControlStyle(TKMoviePlayerController::ControlStyle::Embedded);
    _moviePlayer->setScalingMode(_keepRatioEnabled ? TKMoviePlayerController::ScalingMode::AspectFit
                                                   : TKMoviePlayerController::ScalingMode::Fill);
    // Applies the frame from any earlier setFrame, so setFrame may come before setURL.
    _moviePlayer->setViewFrame(Rect(static_cast<float>(_left), static_cast<float>(_top), static_cast<float>(_width),
                                    static_cast<float>(_height)));
    _moviePlayer->setStateChangedHandler([this] { playStateChanged(); });
    _moviePlayer->setFinishedHandler([this] { videoFinished(); });

    // On the GL view: stepped every frame, drawn over each finished frame.
    SceneContext* context = SceneContext::get();
    // this is the scheduling target, so unscheduleUpdate(this) in cleanup() finds the update. The
    // after-draw event puts the video over the finished scene.
    context->getScheduler()->schedulePerFrame([this](float delta) { update(delta); }, this, 0, false);
    _afterDrawListener = EventListenerCustom::create(SceneContext::EVENT_AFTER_DRAW, [this](EventCustom*) { draw(); });
    context->getEventDispatcher()->addEventListenerWithFixedPriority(_afterDrawListener, 1);
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer != nullptr) {
        _moviePlayer->setViewFrame(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                                        static_cast<float>(height)));
    }
}

void UIVideoViewWrapperIos::play() {
    if (_moviePlayer == nullptr) {
        return;
    }
    _moviePlayer->setViewFrame(Rect(static_cast<float>(_left), static_cast<float>(_top), static_cast<float>(_width),
                                    static_cast<float>(_height)));
    _moviePlayer->play();
}

void UIVideoViewWrapperIos::pause() {
    if (_moviePlayer != nullptr) {
        _moviePlayer->pause();
    }
}

void UIVideoViewWrapperIos::stop() {
    if (_moviePlayer != nullptr) {
        _moviePlayer->stop();
    }
}

void UIVideoViewWrapperIos::resume() {
    if (_moviePlayer != nullptr && _moviePlayer->getPlaybackState() == TKMoviePlayerController::PlaybackState::Paused) {
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::seekTo(float seconds) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->setCurrentPlaybackTime(seconds);
    }
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->setViewHidden(!visible);
    }
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->setFullscreen(enabled, true);
    }
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const {
    return _moviePlayer != nullptr && _moviePlayer->isFullscreen();
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_moviePlayer != nullptr) {
        _moviePlayer->setScalingMode(enabled ? TKMoviePlayerController::ScalingMode::AspectFit
                                             : TKMoviePlayerController::ScalingMode::Fill);
    }
}

void UIVideoViewWrapperIos::playStateChanged() {
    if (_videoPlayer == nullptr || _moviePlayer == nullptr) {
        return;
    }
    switch (_moviePlayer->getPlaybackState()) {
        case TKMoviePlayerController::PlaybackState::Playing:
            _videoPlayer->onPlayEvent(static_cast<int>(PlayEvent::Playing));
            break;
        case TKMoviePlayerController::PlaybackState::Paused:
            _videoPlayer->onPlayEvent(static_cast<int>(PlayEvent::Paused));
            break;
        case TKMoviePlayerController::PlaybackState::Stopped:
            _videoPlayer->onPlayEvent(static_cast<int>(PlayEvent::Stopped));
            break;
        default:
            break;
    }
}

void UIVideoViewWrapperIos::videoFinished() {
    // stop() sets Stopped before its deferred finish runs, so a stopped video gets Stopped but no
    // Completed. End of stream leaves the player Paused, so it does get Completed.
    if (_videoPlayer != nullptr && _moviePlayer != nullptr &&
        _moviePlayer->getPlaybackState() != TKMoviePlayerController::PlaybackState::Stopped) {
        _videoPlayer->onPlayEvent(static_cast<int>(PlayEvent::Completed));
    }
}

void UIVideoViewWrapperIos::update(float /*delta*/) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->update();
    }
}

Rect UIVideoViewWrapperIos::getVideoRectInDesignPoints() const {
    SceneContext* context = SceneContext::get();
    GLView* glView = context->getOpenGLView();
    if (_moviePlayer == nullptr || glView == nullptr || glView->getEAGLView() == nullptr) {
        return Rect::ZERO;
    }
    TKEAGLView* view = glView->getEAGLView();
    Rect frame = _moviePlayer->getViewFrame();
    // Fullscreen ignores the frame and fills the view's bounds.
    if (_moviePlayer->isFullscreen()) {
        frame = Rect(0, 0, view->getBoundsWidth(), view->getBoundsHeight());
    }
    const int videoWidth = _moviePlayer->getVideoWidth();
    const int videoHeight = _moviePlayer->getVideoHeight();
    if (_moviePlayer->getScalingMode() == TKMoviePlayerController::ScalingMode::AspectFit && videoWidth > 0 &&
        videoHeight > 0 && frame.size.width > 0 && frame.size.height > 0) {
        // Aspect fit: for a frame of 400×300 and a video of 1920×1080, scale = min(0.2083, 0.2778)
        // = 0.2083. That gives 400×225, centred 37.5 points down.
        const float scale = std::min(frame.size.width / static_cast<float>(videoWidth),
                                     frame.size.height / static_cast<float>(videoHeight));
        const float width = static_cast<float>(videoWidth) * scale;
        const float height = static_cast<float>(videoHeight) * scale;
        frame = Rect(frame.origin.x + (frame.size.width - width) / 2, frame.origin.y + (frame.size.height - height) / 2,
                     width, height);
    }
    // View points (y down) to design points (y up).
    const float contentScale = view->getContentScaleFactor();
    const Rect& viewport = glView->getViewPortRect();
    const float viewHeightPixels = static_cast<float>(view->getHeight());
    // Continuing the example with content scale 2, viewport origin 0, a 600-pixel view and scale
    // 1: left = 0, bottom = 600 − 262.5·2 = 75, size 800×450.
    const float left = (frame.origin.x * contentScale - viewport.origin.x) / glView->getScaleX();
    const float bottom =
        (viewHeightPixels - frame.getMaxY() * contentScale - viewport.origin.y) / glView->getScaleY();
    return Rect(left, bottom, frame.size.width * contentScale / glView->getScaleX(),
                frame.size.height * contentScale / glView->getScaleY());
}

void UIVideoViewWrapperIos::draw() {
    if (_moviePlayer == nullptr || _moviePlayer->isViewHidden() || _moviePlayer->getTexture() == nullptr) {
        return;
    }
    const Rect rect = getVideoRectInDesignPoints();
    if (rect.size.width <= 0 || rect.size.height <= 0) {
        return;
    }
    SceneContext* context = SceneContext::get();
    Renderer* renderer = context->getRenderer();
    Texture2D* texture = _moviePlayer->getTexture();
    const Size size = texture->getContentSize();
    // One sprite is made on the first draw and reused. The player makes a new texture when the
    // video size changes, so the sprite's texture and rect are switched to match.
    if (_picture == nullptr) {
        _picture = Sprite::createWithTexture(texture);
        _picture->retain();
        // With a zero anchor, the position is the rect's bottom-left corner.
        _picture->setAnchorPoint(Vec2::ZERO);
    } else if (_picture->getTexture() != texture) {
        _picture->setTexture(texture);
        _picture->setTextureRect(Rect(0, 0, size.width, size.height));
    }
    Sprite* sprite = _picture;
    sprite->setPosition(rect.origin);
    // Maps texture pixels onto the rect: a 1920-wide texture drawn 400 wide is scaled by 400/1920.
    sprite->setScale(rect.size.width / size.width, rect.size.height / size.height);
    // Visited outside any scene graph with the current model-view matrix, then render() flushes
    // the queued drawing straight away.
    sprite->visit(renderer, context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), FLAGS_TRANSFORM_DIRTY);
    renderer->render();
}

}  // namespace ui
}  // namespace tovik
