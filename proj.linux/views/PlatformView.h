#pragma once
// The views and view controllers that the services' platform parts put over the game: banners,
// interstitials, store sheets. A view has a frame in points (y grows downward), a centre, an
// alpha, a hidden flag and subviews; a superview keeps one reference to each subview, its
// creator another. In a position animation the model value takes the end value at once, so the
// code that started it reads where the view is going, while the presentation value moves there
// over the duration on the run loop's clock (a move eases in and out, a fade is linear), and the
// completion runs from a run-loop timer. A view may have a look (a background colour, an image, a text) and a tap
// handler; the overlay renderer draws the looks over the game from the presentation values, and
// the overlay's touch router hands taps to the front-most view that takes them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovik/base/Ref.h"

namespace tovik {
class Image;
}

struct ViewPoint {
    double x = 0;
    double y = 0;
};

struct ViewColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};

struct ViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class PlatformView : public tovik::Ref {
public:
    // Autoreleased.
    static PlatformView* create(const ViewRect& frame);
    ~PlatformView() override;

    const ViewRect& getFrame() const { return _frame; }
    void setFrame(const ViewRect& frame);
    // The model centre: where the view is, or is going to when an animation runs.
    ViewPoint getCenter() const;
    // Sets the model centre at once; an animation in flight goes on over it.
    void setCenter(const ViewPoint& center);
    // Where the view is seen now: the running animation's value, or the model centre.
    ViewPoint getPresentationCenter() const;
    bool isAnimating() const { return _animation.running; }

    // The model alpha: what the view has, or is fading to.
    float getAlpha() const { return _alpha; }
    // Sets the model alpha at once; a fade in flight goes on towards it.
    void setAlpha(float alpha) { _alpha = alpha; }
    // The alpha the view is seen with now: the running fade's value, or the model alpha.
    float getPresentationAlpha() const;
    bool isFading() const { return _fade.running; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }

    // Moves the centre to `to` over `duration` seconds, starting from where the view is seen now
    // (an animation in flight ends, unfinished, and its completion runs with false). The
    // completion runs with true when the move ends; the view stays alive until then.
    void animateCenter(const ViewPoint& to, double duration, std::function<void(bool finished)> completion = {});
    // Fades the alpha to `to` over `duration` seconds at an even pace, from the alpha the view
    // is seen with now; a fade in flight ends unfinished. Completion and lifetime as for a move.
    void animateAlpha(float to, double duration, std::function<void(bool finished)> completion = {});

    // What the view shows, back to front: its background colour, its image scaled to fill it,
    // its text (one centred line, or wrapped). Every change counts in the look's revision, so
    // the renderer rebuilds only what changed.
    void setBackgroundColor(const ViewColor& color);
    const std::optional<ViewColor>& getBackgroundColor() const { return _backgroundColor; }
    // Retains the image; null shows none.
    void setImage(tovik::Image* image);
    tovik::Image* getImage() const { return _image; }
    void setText(const std::string& text, float points, const ViewColor& color);
    // The text broken into lines within the view's width, from its top left corner, in the
    // system font (WrappedText), in place of one centred line.
    void setWrappedText(const std::string& text, float points, const ViewColor& color);
    bool isTextWrapped() const { return _textWrapped; }
    const std::string& getText() const { return _text; }
    float getTextPoints() const { return _textPoints; }
    const ViewColor& getTextColor() const { return _textColor; }
    uint64_t getLookRevision() const { return _lookRevision; }

    // A tap (a touch that begins and ends inside the view) runs the handler. A view that blocks
    // touches takes every touch that begins inside it, so nothing under it sees them.
    void setTapHandler(std::function<void()> handler) { _tapHandler = std::move(handler); }
    bool hasTapHandler() const { return static_cast<bool>(_tapHandler); }
    // Runs the handler, keeping the view alive while it runs (a handler may remove it).
    void handleTap();
    void setBlocksTouches(bool blocks) { _blocksTouches = blocks; }
    bool blocksTouches() const { return _blocksTouches; }

    PlatformView* getSuperview() const { return _superview; }
    const std::vector<PlatformView*>& getSubviews() const { return _subviews; }
    // Retains `view`, moving it from its former superview. Index 0 is the back.
    void insertSubview(PlatformView* view, size_t index);
    void addSubview(PlatformView* view);
    // Leaves the superview, which gives its reference back.
    void removeFromSuperview();

    // The ease-in-ease-out curve of every view animation, for progress 0 to 1.
    static double easeInOut(double progress);

protected:
    explicit PlatformView(const ViewRect& frame);

private:
    struct Animation {
        bool running = false;
        double startTime = 0;
        double duration = 0;
        uint64_t timerId = 0;
        std::function<void(bool)> completion;
        // How far it has gone, 0 to 1; 1 once it is over.
        double progress() const;
    };
    struct CenterAnimation : Animation {
        ViewPoint distance;  // presentation minus model centre when the animation started
    };
    struct AlphaAnimation : Animation {
        float from = 1;  // the presentation alpha when the fade started
    };

    // Holds the view and starts `animation`'s clock and timer. The caller has ended the one
    // before.
    void startAnimation(Animation& animation, double duration, std::function<void(bool)> completion);
    // Ends `animation` if it runs, calling its completion with `finished`.
    void endAnimation(Animation& animation, bool finished);

    ViewRect _frame;
    std::optional<ViewColor> _backgroundColor;
    tovik::Image* _image = nullptr;  // owned
    std::string _text;
    float _textPoints = 0;
    ViewColor _textColor;
    bool _textWrapped = false;
    uint64_t _lookRevision = 0;
    std::function<void()> _tapHandler;
    bool _blocksTouches = false;
    float _alpha = 1;
    bool _hidden = false;
    PlatformView* _superview = nullptr;  // not owned: it owns this view
    std::vector<PlatformView*> _subviews;  // owned: one reference each
    CenterAnimation _animation;
    AlphaAnimation _fade;
};
