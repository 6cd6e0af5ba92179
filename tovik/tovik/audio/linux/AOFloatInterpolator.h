#pragma once
// Maps progress t (0 at the start, 1 at the end) to a value between a start and an end value
// along one of three curves. From t = 1 on the value is the end value, whatever the curve.

namespace tovik {

class AOFloatInterpolator {
public:
    enum Type {
        Linear = 0,
        // Eases in and out: start + t^2 (3 - 2t) (end - start).
        Smoothstep = 1,
        // Rising: starts slowly, 2^(10 (t - 1)) - 0.001; falling: drops fast, 1 - 2^(-10 t).
        Exponential = 2,
    };

    AOFloatInterpolator(int type, float startVal, float endVal);

    float interpolate(float t) const;

    int interpolationType() const { return _type; }
    void setInterpolationType(int type) { _type = type; }
    float startValue() const { return _start; }
    void setStartValue(float value) { _start = value; }
    float endValue() const { return _end; }
    void setEndValue(float value) { _end = value; }

private:
    int _type;
    float _start;
    float _end;
};

}  // namespace tovik
