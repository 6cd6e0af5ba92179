#pragma once
// Scales a node to given factors.

#include "tovik/2d/ActionInterval.h"

namespace tovik {

class ScaleTo : public ActionInterval {
public:
    // X, Y and Z go to `scale`.
    static ScaleTo* create(float duration, float scale);
    // X and Y go to their factors, Z to 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    // Sets X, then Y, then Z.
    void update(float time) override;

    ScaleTo* clone() const override;
    // Null: an absolute scale has no way back.
    ScaleTo* reverse() const override;

protected:
    ScaleTo() = default;
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    float _startScaleX = 1;
    float _startScaleY = 1;
    float _startScaleZ = 1;
    float _endScaleX = 1;
    float _endScaleY = 1;
    float _endScaleZ = 1;
    float _deltaX = 0;
    float _deltaY = 0;
    float _deltaZ = 0;
};

}  // namespace tovik
