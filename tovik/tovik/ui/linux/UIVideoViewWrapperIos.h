#pragma once
// The platform half of a video player widget: a movie player of ours drawn over the GL view in
// the given frame, aspect-fit when the ratio is kept and stretched otherwise. It tells its owner
// the play events: 0 playing, 1 paused, 2 stopped, 3 completed (never for a stopped video).

#include <string>

#include "tovik/base/Ref.h"
#include "tovik/math/Rect.h"

namespace tovik {

class EventListenerCustom;
class Sprite;

namespace ui {

class TKMoviePlayerController;

// The engine-side video player widget that owns the wrapper.
class TKVideoPlayerOwner {
public:
    virtual ~TKVideoPlayerOwner() = default;
    virtual void onPlayEvent(int event) = 0;
};

class UIVideoViewWrapperIos : public Ref {
public:
    enum class PlayEvent { Playing = 0, Paused = 1, Stopped = 2, Completed = 3 };

    // No player yet, the ratio not kept. Autoreleased.
    static UIVideoViewWrapperIos* init(TKVideoPlayerOwner* videoPlayer);
    ~UIVideoViewWrapperIos() override;

    // Source type 1: a network URL; any other: a file, found by fullPathFromRelativePath. A file
    // that isn't there is refused with a logged error and leaves no player.
    void setURL(int videoSource, const std::string& videoUrl);
    // A path starting with "/" as it is; otherwise the file found among the resources, or the
    // input when none is found.
    static std::string fullPathFromRelativePath(const std::string& relPath);

    // The video's frame in view points (y down).
    void setFrame(int left, int top, int width, int height);
    void play();
    void pause();
    void stop();
    // Plays only a paused video.
    void resume();
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    void setKeepRatioEnabled(bool enabled);
    bool isKeepRatioEnabled() const { return _keepRatioEnabled; }

    TKMoviePlayerController* getMoviePlayer() const { return _moviePlayer; }
    TKVideoPlayerOwner* getVideoPlayer() const { return _videoPlayer; }

    // Steps the player and draws its frame over the finished frame; the director's frame calls
    // both, tests may too.
    void update(float delta);
    void draw();
    // Where the video goes, in design points (y up), after keeping its ratio.
    Rect getVideoRectInDesignPoints() const;

private:
    UIVideoViewWrapperIos() = default;
    void cleanup();
    void videoFinished();
    void playStateChanged();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    TKVideoPlayerOwner* _videoPlayer = nullptr;       // owns this object
    TKMoviePlayerController* _moviePlayer = nullptr;  // retained
    EventListenerCustom* _afterDrawListener = nullptr;
    Sprite* _picture = nullptr;  // retained: draws the player's texture, made once
};

}  // namespace ui
}  // namespace tovik
