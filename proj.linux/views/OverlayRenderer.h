#pragma once
// Draws the platform views over the game: once the director has drawn the frame (the running
// scene, if any), the renderer mirrors the root view's tree as engine nodes (a colour layer for
// a background, a sprite for an image, a label for a text), visits them and draws them over it,
// before the frame is shown. View points map onto the director's visible area, y flipped.
//
// The node tree is rebuilt only when the views or their looks change; otherwise each frame just
// moves, fades and hides the existing nodes as the views' presentation values say, which
// allocates nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace tovik {
class Label;
class Node;
class TKEAGLView;
}

class PlatformView;

class OverlayRenderer {
public:
    // `fontFile` is the TrueType font of the texts.
    explicit OverlayRenderer(std::string fontFile);
    ~OverlayRenderer();
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    // Mirrors `root` (null draws nothing) and records its drawing with the director's renderer.
    void visit(PlatformView* root);
    // Visits `root` and draws it at once: called when the director has drawn its frame.
    void drawOver(PlatformView* root);
    // Draws the root view controller's views over every frame `view` presents from now on,
    // scene transitions included; null (or another view) stops drawing over the last one. The
    // view is retained until then.
    void showOver(tovik::TKEAGLView* view);

    // How many views the mirrored tree holds, and how many times it was built (for tests).
    size_t getMirroredCount() const { return _entries.size(); }
    uint64_t getBuildCount() const { return _builds; }

private:
    struct Entry {
        PlatformView* view;  // retained while mirrored
        uint64_t lookRevision;
        tovik::Node* node;  // owned through the root node
    };

    bool matches(PlatformView* view, size_t& index) const;
    void rebuild(PlatformView* root);
    tovik::Node* build(PlatformView* view);
    // A label of `text` in the texts' font, or in a system font when that lacks some letters.
    tovik::Label* makeLabel(const std::string& text, float points) const;
    void update(PlatformView* view, size_t& index, double parentHeight);
    void clear();

    std::string _fontFile;
    tovik::Node* _rootNode = nullptr;  // owned
    PlatformView* _root = nullptr;     // not owned: the entries hold it
    tovik::TKEAGLView* _shownOver = nullptr;  // retained
    std::vector<Entry> _entries;       // depth first, a view before its subviews
    uint64_t _builds = 0;
};
