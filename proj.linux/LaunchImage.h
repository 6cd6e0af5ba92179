#pragma once
// The picture the window shows while the launch runs and is held: the game's launch image,
// drawn by the engine over the whole frame with its shape kept (cropped evenly where the frame
// is shorter or narrower than the picture), on black when the picture can't be read.

#include <string>

namespace tovik {
class Node;
class TKEAGLView;
}

class LaunchImage {
public:
    static constexpr const char* kFileName = "launch.png";

    // The launch image for a frame of `pixelWidth` x `pixelHeight`, under `resourceDirectory`:
    // the resolution directory whose pictures suit that frame's density.
    static std::string pathFor(const std::string& resourceDirectory, int pixelWidth, int pixelHeight);

    // Reads the picture; needs the director's GL view. One that doesn't read is logged.
    explicit LaunchImage(const std::string& path);
    ~LaunchImage();
    LaunchImage(const LaunchImage&) = delete;
    LaunchImage& operator=(const LaunchImage&) = delete;

    bool isLoaded() const { return _sprite != nullptr; }

    // Draws the picture into `view`'s frame, over the director's visible area.
    void draw(tovik::TKEAGLView* view);

private:
    tovik::Node* _root = nullptr;    // owned; holds the sprite
    tovik::Node* _sprite = nullptr;  // the picture, null when it didn't read
};
