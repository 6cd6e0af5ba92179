#pragma once
// A movie player of ours on GStreamer: playbin decodes a file or a network stream, and an app
// sink hands each frame, as RGBA, to a texture the video view draws. Decoding runs on
// GStreamer's threads; everything else (state, notifications, the texture) on the main thread,
// where update() collects what the pipeline reported.

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/math/Rect.h"

namespace tovik {

class Texture2D;

namespace ui {

class TKMoviePlayerController : public Ref {
public:
    enum class PlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };
    enum class SourceType { Unknown = 0, File = 1, Streaming = 2 };
    enum class ScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
    enum class ControlStyle { None = 0, Embedded = 1, Fullscreen = 2 };

    // A player for a URI (file:// or a network scheme); null, with the reason logged, when
    // GStreamer or its playbin is missing. Nothing is read until play. Autoreleased.
    static TKMoviePlayerController* create(const std::string& uri, SourceType sourceType);
    ~TKMoviePlayerController() override;

    void play();
    void pause();
    // Back to the start, and the finish notification follows on the next update.
    void stop();
    PlaybackState getPlaybackState() const { return _state; }
    // Seconds from the start; seeking needs a player that has started.
    void setCurrentPlaybackTime(double seconds);
    double getCurrentPlaybackTime() const;

    const std::string& getURI() const { return _uri; }
    SourceType getSourceType() const { return _sourceType; }
    void setScalingMode(ScalingMode mode) { _scalingMode = mode; }
    ScalingMode getScalingMode() const { return _scalingMode; }
    void setControlStyle(ControlStyle style) { _controlStyle = style; }
    ControlStyle getControlStyle() const { return _controlStyle; }
    void setFullscreen(bool fullscreen, bool animated);
    bool isFullscreen() const { return _fullscreen; }
    // The player's view: its frame in view points (y down) and whether it is hidden.
    void setViewFrame(const Rect& frame) { _viewFrame = frame; }
    const Rect& getViewFrame() const { return _viewFrame; }
    void setViewHidden(bool hidden) { _viewHidden = hidden; }
    bool isViewHidden() const { return _viewHidden; }

    // The playback state changed; the movie finished (at its end, on stop, or on an error).
    void setStateChangedHandler(std::function<void()> handler) { _stateChanged = std::move(handler); }
    void setFinishedHandler(std::function<void()> handler) { _finished = std::move(handler); }

    // Collects the pipeline's messages and the newest frame; call it on the main thread each frame.
    void update();
    // The newest frame, or null before the first; its size in pixels.
    Texture2D* getTexture() const { return _texture; }
    int getVideoWidth() const { return _textureWidth; }
    int getVideoHeight() const { return _textureHeight; }
    // The last error the pipeline reported, empty when none.
    const std::string& getError() const { return _error; }

private:
    TKMoviePlayerController() = default;
    bool init(const std::string& uri, SourceType sourceType);
    void setState(PlaybackState state);
    void handleMessage(GstMessage* message);
    static GstFlowReturn onNewSample(GstElement* sink, gpointer self);
    static GstFlowReturn onNewPreroll(GstElement* sink, gpointer self);
    void takeSample(GstSample* sample);

    std::string _uri;
    SourceType _sourceType = SourceType::Unknown;
    ScalingMode _scalingMode = ScalingMode::None;
    ControlStyle _controlStyle = ControlStyle::None;
    bool _fullscreen = false;
    Rect _viewFrame;
    bool _viewHidden = false;

    GstElement* _pipeline = nullptr;
    GstElement* _sink = nullptr;
    GstBus* _bus = nullptr;
    PlaybackState _state = PlaybackState::Stopped;
    PlaybackState _requested = PlaybackState::Stopped;
    bool _atEnd = false;
    bool _finishPending = false;
    std::string _error;
    std::function<void()> _stateChanged;
    std::function<void()> _finished;

    // Written by GStreamer's streaming thread, read by update().
    std::mutex _frameMutex;
    std::vector<uint8_t> _frame;
    int _frameWidth = 0;
    int _frameHeight = 0;
    bool _frameIsNew = false;

    Texture2D* _texture = nullptr;
    std::vector<uint8_t> _upload;
    int _textureWidth = 0;
    int _textureHeight = 0;
};

}  // namespace ui
}  // namespace tovik
