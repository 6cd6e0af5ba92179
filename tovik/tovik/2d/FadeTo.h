#pragma once
// Changes a node's opacity: the common update, fading in and fading out.

#include <cstdint>

#include "tovik/2d/ActionInterval.h"

namespace tovik {

// Moves the opacity from the value read at the start to the destination. The value is
// truncated toward zero and kept to its low 8 bits, so an ease that overshoots wraps around.
class FadeTo : public ActionInterval {
public:
    void update(float time) override;

    uint8_t getToOpacity() const { return _toOpacity; }
    uint8_t getFromOpacity() const { return _fromOpacity; }

protected:
    FadeTo() = default;

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
};

// Fades to 255, or, when made by reversing a fade, back to the opacity that fade started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    void startWithTarget(Node* target) override;

    FadeIn* clone() const override;
    // A FadeOut of the same duration that returns to this action's start opacity, read when the
    // reverse starts.
    FadeTo* reverse() const override;

    // Retained: the source's start opacity is read when this action starts, whenever the
    // source itself goes.
    void setReverseAction(FadeTo* source);

protected:
    FadeIn() = default;
    ~FadeIn() override;

    FadeTo* _reverseAction = nullptr;
};

// Fades to 0, or, when made by reversing a fade, back to the opacity that fade started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    void startWithTarget(Node* target) override;

    FadeOut* clone() const override;
    // A FadeIn of the same duration that returns to this action's start opacity, read when the
    // reverse starts.
    FadeTo* reverse() const override;

    // Retained, as for FadeIn.
    void setReverseAction(FadeTo* source);

protected:
    FadeOut() = default;
    ~FadeOut() override;

    FadeTo* _reverseAction = nullptr;
};

}  // namespace tovik
