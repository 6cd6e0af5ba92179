/*
 * Plays a URI through a GStreamer playbin whose video output is an app sink that asks for RGBA
 * frames. The sink's callbacks run on streaming threads and only copy each frame into a buffer
 * guarded by a mutex. update(), on the main thread, drains the bus into handleMessage, fires a
 * finish that stop() deferred, then swaps out the newest frame and uploads it to the texture.
 * play, pause and stop record the requested state and change the pipeline's. The reported state
 * follows only when the bus confirms a settled state that matches the request, or directly on stop
 * and end of stream.
 */
#include "tovik/ui/linux/TKMoviePlayerController.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>

#include "tovik/base/Log.h"
#include "tovik/base/RetainGuard.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {
namespace ui {

namespace {

bool gstreamerReady() {
    // Runs once, on first use: a failed gst_init_check is logged a single time, and every later
    // init fails at once on the cached false.
    static const bool ready = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            tovik::log("Video: GStreamer can't start: %s", error != nullptr ? error->message : "unknown error");
            if (error != nullptr) g_error_free(error);
            return false;
        }
        return true;
    }();
    return ready;
}

}  // namespace

TKMoviePlayerController* TKMoviePlayerController::create(const std::string& uri, SourceType sourceType) {
    auto* player = new TKMoviePlayerController();
    if (!player->init(uri, sourceType)) {
        delete player;
        return nullptr;
    }
    player->autorelease();
    return player;
}

bool TKMoviePlayerController::init(const std::string& uri, SourceType sourceType) {
    if (!gstreamerReady()) {
        return false;
    }
    _uri = uri;
    _sourceType = sourceType;
    // Either element may be missing, since both come from plugins. A pipeline made without a sink
    // is kept in _pipeline, and the destructor unrefs it.
    _pipeline = gst_element_factory_make("playbin", nullptr);
    _sink = gst_element_factory_make("appsink", nullptr);
    if (_pipeline == nullptr || _sink == nullptr) {
        tovik::log("Video: GStreamer's playbin or appsink is missing (gstreamer1.0-plugins-base)");
        if (_sink != nullptr) gst_object_unref(_sink);
        _sink = nullptr;
        return false;
    }
    gst_object_ref(_sink);  // kept for the callbacks' lifetime, beyond the pipeline's
    // RGBA caps make playbin convert whatever the decoder outputs, so takeSample can copy 4 bytes
    // per pixel. max-buffers 2 with drop discards older frames rather than stalling decoding when
    // the main thread falls behind.
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGBA");
    g_object_set(_sink, "caps", caps, "sync", TRUE, "max-buffers", 2, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    // Captureless lambdas convert to the C function pointers GStreamer expects; the player travels
    // as the user-data pointer.
    callbacks.new_sample = [](GstAppSink* sink, gpointer self) {
        return onNewSample(GST_ELEMENT(sink), self);
    };
    // Preroll samples arrive when the pipeline reaches paused, so a first frame or a seek while
    // paused still produces a picture.
    callbacks.new_preroll = [](GstAppSink* sink, gpointer self) {
        return onNewPreroll(GST_ELEMENT(sink), self);
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(_sink), &callbacks, this, nullptr);
    g_object_set(_pipeline, "uri", uri.c_str(), "video-sink", _sink, nullptr);
    // The bus is polled from update() and not watched, so every message is handled on the main
    // thread.
    _bus = gst_element_get_bus(_pipeline);
    return true;
}

TKMoviePlayerController::~TKMoviePlayerController() {
    if (_pipeline != nullptr) {
        // Stops the streaming threads: no callback runs after this.
        gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
    }
    if (_sink != nullptr) {
        gst_object_unref(_sink);
    }
    if (_bus != nullptr) {
        gst_object_unref(_bus);
    }
    if (_texture != nullptr) {
        _texture->release();
    }
}

GstFlowReturn TKMoviePlayerController::onNewSample(GstElement* sink, gpointer self) {
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (sample != nullptr) {
        static_cast<TKMoviePlayerController*>(self)->takeSample(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

GstFlowReturn TKMoviePlayerController::onNewPreroll(GstElement* sink, gpointer self) {
    GstSample* sample = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
    if (sample != nullptr) {
        static_cast<TKMoviePlayerController*>(self)->takeSample(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

// On a streaming thread: copies the frame's rows, without their padding, for the main thread.
void TKMoviePlayerController::takeSample(GstSample* sample) {
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // A sample without caps, a buffer or readable video info is dropped, and the previous frame
    // stays.
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) {
        return;
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        return;
    }
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    // Rows are packed tightly. For a width of 100, rowBytes is 400; with a plane stride of 416,
    // the 16 padding bytes of each source row are skipped, and a 100×50 frame fills 20000 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    {
        std::lock_guard<std::mutex> lock(_frameMutex);
        _frame.resize(rowBytes * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row) {
            std::memcpy(&_frame[rowBytes * static_cast<size_t>(row)], pixels + static_cast<ptrdiff_t>(stride) * row,
                        rowBytes);
        }
        _frameWidth = width;
        _frameHeight = height;
        // Samples that arrive between two updates overwrite each other, so only the latest is
        // uploaded.
        _frameIsNew = true;
    }
    gst_video_frame_unmap(&frame);
}

void TKMoviePlayerController::setState(PlaybackState state) {
    if (state == _state) {
        return;
    }
    _state = state;
    if (_stateChanged) {
        // Holds the player while the handler runs, since the handler may drop its owner's
        // reference.
        RetainGuard keep(this);
        _stateChanged();
    }
}

void TKMoviePlayerController::play() {
    if (_pipeline == nullptr) {
        return;
    }
    _error.clear();
    // After end of stream the pipeline sits paused at the end; without this flushing seek to 0,
    // play would resume there and finish again at once.
    if (_atEnd) {
        // Played again after its end: from the start.
        _atEnd = false;
        gst_element_seek_simple(_pipeline, GST_FORMAT_TIME,
                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
    }
    _requested = PlaybackState::Playing;
    gst_element_set_state(_pipeline, GST_STATE_PLAYING);
}

void TKMoviePlayerController::pause() {
    if (_pipeline == nullptr) {
        return;
    }
    _requested = PlaybackState::Paused;
    gst_element_set_state(_pipeline, GST_STATE_PAUSED);
}

void TKMoviePlayerController::stop() {
    if (_pipeline == nullptr) {
        return;
    }
    // Ready drops back to the start without discarding the pipeline. handleMessage matches no
    // settled ready state, so Stopped is reported here, and the finish handler waits for the next
    // update.
    _requested = PlaybackState::Stopped;
    _atEnd = false;
    gst_element_set_state(_pipeline, GST_STATE_READY);
    setState(PlaybackState::Stopped);
    _finishPending = true;
}

void TKMoviePlayerController::setCurrentPlaybackTime(double seconds) {
    if (_pipeline == nullptr || seconds < 0) {
        return;
    }
    GstState current = GST_STATE_NULL;
    gst_element_get_state(_pipeline, &current, nullptr, 0);
    // Below paused with nothing requested, no stream is open to seek in. A player that was asked
    // to play but is still starting up is let through.
    if (current < GST_STATE_PAUSED && _requested == PlaybackState::Stopped) {
        return;
    }
    _atEnd = false;
    // Seconds become nanoseconds: 2.5 gives 2500000000. Clearing _atEnd keeps a following play()
    // from rewinding to 0.
    gst_element_seek_simple(_pipeline, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            static_cast<gint64>(seconds * GST_SECOND));
}

double TKMoviePlayerController::getCurrentPlaybackTime() const {
    gint64 position = 0;
    // Returns 0 without a pipeline, or while the position can't be queried yet.
    if (_pipeline == nullptr || !gst_element_query_position(_pipeline, GST_FORMAT_TIME, &position)) {
        return 0;
    }
    return static_cast<double>(position) / GST_SECOND;
}

void TKMoviePlayerController::setFullscreen(bool fullscreen, bool /*animated*/) { _fullscreen = fullscreen; }

void TKMoviePlayerController::handleMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            _error = error != nullptr ? error->message : "unknown error";
            tovik::log("Video: can't play %s: %s", _uri.c_str(), _error.c_str());
            if (error != nullptr) g_error_free(error);
            g_free(debug);
            // The pipeline is of no further use; it never played, or stops without a word.
            gst_element_set_state(_pipeline, GST_STATE_NULL);
            _requested = PlaybackState::Stopped;
            _state = PlaybackState::Stopped;
            break;
        }
        case GST_MESSAGE_EOS:
            // The pipeline is held paused on its last frame, and _atEnd makes the next play()
            // rewind. The finished handler runs here at once, unlike after stop().
            _atEnd = true;
            _requested = PlaybackState::Paused;
            gst_element_set_state(_pipeline, GST_STATE_PAUSED);
            setState(PlaybackState::Paused);
            if (_finished) {
                RetainGuard keep(this);
                _finished();
            }
            break;
        case GST_MESSAGE_STATE_CHANGED: {
            // Every element of the pipeline posts its state changes on this bus; only the
            // playbin's own describe the player.
            if (GST_MESSAGE_SRC(message) != GST_OBJECT(_pipeline)) {
                break;
            }
            GstState oldState;
            GstState newState;
            GstState pending;
            gst_message_parse_state_changed(message, &oldState, &newState, &pending);
            // Only settled states count: the way up to playing passes through paused.
            if (pending != GST_STATE_VOID_PENDING) {
                break;
            }
            // Matching against _requested keeps a stray settled state, left from an earlier
            // request, from being reported.
            if (newState == GST_STATE_PLAYING && _requested == PlaybackState::Playing) {
                setState(PlaybackState::Playing);
            } else if (newState == GST_STATE_PAUSED && _requested == PlaybackState::Paused) {
                setState(PlaybackState::Paused);
            }
            break;
        }
        default:
            break;
    }
}

void TKMoviePlayerController::update() {
    RetainGuard keep(this);
    if (_bus != nullptr) {
        while (GstMessage* message = gst_bus_pop(_bus)) {
            handleMessage(message);
            gst_message_unref(message);
        }
    }
    // Set by stop(), so the finished handler runs here, after stop() has returned.
    if (_finishPending) {
        _finishPending = false;
        if (_finished) {
            _finished();
        }
    }
    {
        std::lock_guard<std::mutex> lock(_frameMutex);
        if (!_frameIsNew) {
            return;
        }
        _frameIsNew = false;
        // Swapping rather than copying gives the streaming thread the old upload buffer to refill,
        // and lets the upload below run outside the lock.
        _upload.swap(_frame);
        _textureWidth = _frameWidth;
        _textureHeight = _frameHeight;
    }
    // A frame of the same size is written into the existing texture; a new size, or no texture
    // yet, gets a new one.
    if (_texture != nullptr && _texture->getPixelsWide() == _textureWidth &&
        _texture->getPixelsHigh() == _textureHeight) {
        _texture->updateWithData(_upload.data(), 0, 0, _textureWidth, _textureHeight);
        return;
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = new Texture2D();
    // On failure _texture stays null, so getTexture() returns null until a later frame creates
    // one.
    if (!_texture->initWithData(_upload.data(), static_cast<ssize_t>(_upload.size()),
                                Texture2D::PixelFormat::RGBA8888, _textureWidth, _textureHeight,
                                Size(static_cast<float>(_textureWidth), static_cast<float>(_textureHeight)))) {
        _texture->release();
        _texture = nullptr;
    }
}

}  // namespace ui
}  // namespace tovik
