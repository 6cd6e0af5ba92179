#pragma once
// A bird: decoration that perches on column tops, fidgets, takes off and flies out of the
// screen, or flies in to land, chirping now and then. The terrain decides when birds come,
// where they land and when they must leave; the bird runs its own small state machine.
//
// The wing animation is stepped by the bird itself while it flies (never by the action
// manager) and retained for the bird's life. Flying birds move 6 points per update.

#include <cstdint>

#include "tovik/2d/Sprite.h"
#include "tovik/math/Vec2.h"

namespace tovik {
class RepeatForever;
}

class Bird : public tovik::Sprite {
public:
    enum State : int32_t { Perched = 0, FlyingTo = 1, FlyingAway = 2 };

    static constexpr float kFlightSpeed = 6;

    static Bird* create();
    bool init() override;
    void update(float dt) override;

    void landed(float x, float y);
    // Flies in to land near (x, y), the top of a column at x.
    void flyTo(float x, float y);
    void flyUp();
    // Follows the world scrolling dx points to the left.
    void moveLeft(float dx);

    void wait() { _waiting = true; }
    bool isWait() const { return _waiting; }
    bool isLanded() const { return _perchTime < 0.5f && _randomLand < 50; }
    int getRandomLand() const { return _randomLand; }
    State getState() const { return _state; }
    tovik::Vec2 getLanded() const { return _target; }
    tovik::Vec2 getVelocity() const { return _velocity; }
    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    float getPerchTime() const { return _perchTime; }
    float getColumnX() const { return _columnX; }
    bool isFlyingLeft() const { return _flyingLeft; }

protected:
    Bird() = default;
    ~Bird() override;

private:
    void aimAt(const tovik::Vec2& point);

    tovik::RepeatForever* _flap = nullptr;
    State _state = Perched;
    tovik::Vec2 _target;
    tovik::Vec2 _velocity;
    float _width = 0;
    float _height = 0;
    float _columnX = 0;
    float _perchTime = 0;
    float _fidgetTime = 0;
    int _randomLand = 0;
    bool _waiting = false;
    bool _flyingLeft = false;
};
