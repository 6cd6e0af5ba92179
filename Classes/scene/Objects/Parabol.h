#pragma once
// The jump curve: y(t) = a t² + b t + c added to the target's height at the start, with a
// constant horizontal speed that the terrain reads to scroll the world under the character.
//
// It is an action, but never handed to the action manager: the character starts it with
// startWithTarget, steps it by hand every frame of a jump or fall and applies the height with
// stepY. It has no end of its own and only ever moves the target vertically.

#include <cstdint>

#include "tovik/2d/Action.h"
#include "tovik/math/Vec2.h"

class Parabol : public tovik::Action {
public:
    // Where the curve starts: 1 (the game's jumps) starts at the target; 0 at the end of a
    // descending curve; 2 and 3 at the apex.
    enum Type : int32_t { FromEnd = 0, FromStart = 1, FromApexBackward = 2, FromApex = 3 };

    static Parabol* create(float a, float b, float c, float speed, Type type);

    // The curve can't be copied or reversed.
    Parabol* clone() const override { return nullptr; }
    Parabol* reverse() const override { return nullptr; }

    void startWithTarget(tovik::Node* target) override;
    void step(float dt) override;

    // Puts the target at the curve's current height; its x is left alone.
    void stepY();
    // Past the apex: a test of time only, whatever the target's position.
    bool isFallDown() const { return _t > _rootTime / 2; }
    float getSpeed() const { return _speed; }

    float getY() const { return _y; }
    float getX() const { return _x; }
    float getTime() const { return _t; }
    float getRootTime() const { return _rootTime; }
    float getApexHeight() const { return _apexHeight; }
    const tovik::Vec2& getOrigin() const { return _origin; }

private:
    Parabol() = default;

    float _a = 0;
    float _b = 0;
    float _c = 0;
    float _rootTime = 0;
    float _apexHeight = 0;
    float _x = 0;
    float _y = 0;
    float _speed = 0;
    float _t = 0;
    tovik::Vec2 _origin;
    Type _type = FromStart;
};
