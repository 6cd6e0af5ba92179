#pragma once
// Turns a node to an angle by the shorter way round.

#include "tovik/2d/ActionInterval.h"

namespace tovik {

// Works on the two components of the 2D rotation (rotation skew X and Y). The start angle is
// taken modulo 360 and the turn chosen within [-180, 180] degrees.
class RotateTo : public ActionInterval {
public:
    // Both components go to `angle` degrees.
    static RotateTo* create(float duration, float angle);

    void startWithTarget(Node* target) override;
    // While the two components move together, one setRotation; otherwise each separately, so a
    // skewed node keeps its skew.
    void update(float time) override;

    RotateTo* clone() const override;
    // Null: an absolute rotation has no way back.
    RotateTo* reverse() const override;

protected:
    RotateTo() = default;

    float _dstAngleX = 0;
    float _startAngleX = 0;
    float _diffAngleX = 0;
    float _dstAngleY = 0;
    float _startAngleY = 0;
    float _diffAngleY = 0;
};

}  // namespace tovik
