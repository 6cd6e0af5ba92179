#pragma once
// The character: a small figure of several sprites standing on its spring.
//
// While a finger is held the spring compresses (at most 0.6 s per column); on release the
// character is launched along a jump curve whose speed grows with the compression, from 400
// to 1500 points per second at 20 degrees from the vertical. The character never moves
// sideways: the terrain scrolls the world under it at the curve's horizontal speed, and the
// spring stays behind on the column. A landing (reported by the terrain) puts the spring back
// under the feet; it extends in 0.3 s and the next jump is possible once it is fully extended.
// A side hit makes the character fall, which ends the round.
//
// The spring is a sibling of the character in the scene (in front of it) and is kept alive by
// the scene graph; the jump curve, the face action and the two hand actions are retained here.

#include <cstdint>

#include "tovik/2d/Sprite.h"

namespace tovik {
class Action;
class SpriteFrameCache;
}  // namespace tovik

class Parabol;
class Spring;

class Player : public tovik::Sprite {
public:
    enum State : int32_t { Landing = 0, Ready = 1, Jumping = 2, Falling = 3 };

    static constexpr float kMinLaunchSpeed = 400;
    static constexpr float kLaunchSpeedRange = 1100;
    static constexpr float kGravityCoefficient = -1125;  // half the vertical acceleration
    static constexpr float kCos20 = 0.9396926f;
    static constexpr float kSin20 = 0.34202015f;

    static Player* create();
    bool init() override;
    void update(float dt) override;

    // Makes the spring and puts it into the character's parent, in front of the character.
    void addSpring();
    // Stands the character on the extended spring, whose foot is at y - height / 2.
    void setPos(float x, float y);

    float getWidth() const { return getContentSize().width; }
    float getHeight() const { return getContentSize().height; }
    float getHeightSpring() const;
    // The jump curve's horizontal speed; 0 before the first jump.
    float getJumpSpeed() const;
    State getState() const { return _state; }
    float getTimeWait() const { return _timeWait; }
    void resetTimeWait() { _timeWait = 0; }
    bool isFallDown() const;
    void fall() { _state = Falling; }

    void onTouchBegin();
    void onTouchEnded();

    void jump();
    // A landing on a column: the terrain has already put the character's feet on its top.
    // edge: the character doesn't cover the column's middle.
    void preRun(bool edge);
    void prepareSpring(float dt);
    // The title screen's idle animations: blinks and waves every 3 to 5 s.
    void idle(float dt);

    Spring* getSpring() const { return _spring; }
    Parabol* getJumpCurve() const { return _jumpCurve; }
    int getJumpCount() const { return _jumpCount; }
    bool isTouching() const { return _touching; }
    float getNextIdle() const { return _nextIdle; }
    tovik::Sprite* getBody() const { return _body; }
    tovik::Sprite* getEyes() const { return _eyes; }
    tovik::Sprite* getSweat() const { return _sweat; }
    tovik::Sprite* getHand() const { return _hand; }
    tovik::Sprite* getSword() const { return _sword; }

protected:
    Player() = default;
    ~Player() override;

private:
    void setEyes(const char* frame);
    // What a finger going down on a standing character does: eyes, squash, sound, face.
    void startCompressing();
    void dropFaceAction();
    void stepFaceAction(float dt);
    void standOnSpring();

    tovik::SpriteFrameCache* _frameCache = nullptr;
    State _state = Ready;
    Parabol* _jumpCurve = nullptr;
    Spring* _spring = nullptr;
    tovik::Sprite* _body = nullptr;
    tovik::Sprite* _sword = nullptr;
    tovik::Sprite* _hand = nullptr;
    tovik::Sprite* _eyes = nullptr;
    tovik::Sprite* _sweat = nullptr;
    tovik::Action* _faceAction = nullptr;
    tovik::Action* _handRaise = nullptr;
    tovik::Action* _handLower = nullptr;
    int _jumpCount = 0;
    unsigned int _compressionSound = 0;
    bool _fallSoundPlayed = false;
    bool _touching = false;
    float _timeWait = 0;
    float _nextIdle = 0;
};
