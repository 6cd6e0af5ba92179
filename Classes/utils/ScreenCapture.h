#pragma once
// The round's snapshot: draws a node (the whole main scene) into one off-screen render texture
// of the window's size, made by the first capture and kept for the whole process, and writes
// the picture as a PNG when the share button asks for it.
//
// A capture draws the node into the texture at once, so that hooks which change the scene for
// the picture show in it; the save is written later, from the frame's draw pass. A capture
// without saving makes its picture the pending snapshot (a later capture replaces it);
// `saveLastSnapshot` writes the pending one from the draw pass, through the engine's atomic
// image saving, and calls back once the file is there. Main thread only.

#include <functional>
#include <string>
#include <utility>

#include "utils/ZamberRenderTexture.h"

namespace tovik {
class Node;
}

class ScreenCapture {
public:
    // Makes the render texture when there is none yet: the window's size, RGBA8888, no depth.
    static void lazyInitRenderTexture();

    // Renders node into the texture. With saveNow, queues its save to the temporary directory
    // under name and leaves the pending snapshot alone; otherwise it becomes the pending
    // snapshot. False only when the render texture can't be made.
    static bool capture(tovik::Node* node, const std::string& name, bool saveNow);
    // Calls before (when set), renders node, calls after (when set), and makes the picture the
    // pending snapshot: the hooks change the scene for the picture only.
    static void capture(tovik::Node* node, const std::string& name, const std::function<void()>& before,
                        const std::function<void()>& after);

    // Writes the pending snapshot (a relative name goes into the temporary directory) and calls
    // back from the draw pass once it is written; with none pending, calls back at once.
    static void saveLastSnapshot(const std::function<void()>& callback);

    static ZamberRenderTexture* _renderTexture;
    // (pending, file name).
    static std::pair<bool, std::string> _snapshot;

private:
    // begin, a visit of node, end, and the drawing of what that recorded.
    static bool renderNode(tovik::Node* node);
};
