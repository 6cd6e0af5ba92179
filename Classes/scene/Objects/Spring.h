#pragma once
// The spring under the character: a bottom plate, a coil and a top plate. The coil's vertical
// scale is the compression (1 fully extended, 0 fully compressed) and the top plate rides on
// it. While a finger is held the coil loses 1/0.6 of its length per second for at most 0.6 s
// of pressing per column; after a landing it regains 1/0.3 per second.

#include "tovik/2d/Sprite.h"

class Spring : public tovik::Sprite {
public:
    static constexpr double kMaxPressTime = 0.6;

    static Spring* create();
    bool init() override;

    // The top of the top plate's middle: where the character's feet rest.
    float getMaxY() const;
    float getScaleBody() const;
    bool isScaleMax() const { return getScaleBody() >= 1; }
    float getHeight() const { return getContentSize().height; }
    float getPressTime() const { return _pressTime; }

    // True while press time is left; otherwise pins the spring fully compressed.
    bool isCanScaleDown();
    void scaleDown(float dt);
    void scaleUp(float dt);
    void resetScale0();
    void fadeOut();

private:
    Spring() = default;

    void placeTop();

    tovik::Sprite* _bottom = nullptr;
    tovik::Sprite* _top = nullptr;
    tovik::Sprite* _coil = nullptr;
    float _pressTime = 0;
};
