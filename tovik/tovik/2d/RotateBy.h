#pragma once
// Turns a node by an angle from wherever it stands.

#include "tovik/2d/ActionInterval.h"
#include "tovik/math/Vec3.h"

namespace tovik {

// In 2D it works on the two components of the 2D rotation (rotation skew X and Y); the 3D form
// works on the rotation about X, Y and the 2D rotation together.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float angle);
    static RotateBy* create(float duration, float angleX, float angleY);
    static RotateBy* create(float duration, const Vec3& angle3D);

    void startWithTarget(Node* target) override;
    void update(float time) override;

    RotateBy* clone() const override;
    // The same turn with the angles negated.
    RotateBy* reverse() const override;

protected:
    RotateBy() = default;

    float _angleX = 0;
    float _startAngleX = 0;
    float _angleY = 0;
    float _startAngleY = 0;
    bool _is3D = false;
    Vec3 _angle3D;
    Vec3 _startAngle3D;
};

}  // namespace tovik
