#pragma once
// The one scene of the game. Every instance opens on the title screen laid over the idle world,
// plays one round and ends on the game-over panel; a new round or a return to the title screen
// always makes a new MainScene. The scene owns the round's world (the character on its spring
// and the Terrain, with the columns, birds and scenery) and drives all of it from its update,
// the only per-frame update the game registers, by its state. It also shows the score, the
// ready hint and the pause menu, and pauses itself when a full-screen advertisement or the
// background interrupts a jump.

#include <cstdint>

#include "tovik/2d/Scene.h"
#include "tovik/math/Size.h"

namespace tovik {
class Event;
class EventListenerTouchOneByOne;
class Label;
class MenuItemLabel;
class Sprite;
class SpriteFrameCache;
class Touch;
}  // namespace tovik

class Home;
class Player;
class Terrain;

class MainScene : public tovik::Scene {
public:
    // The translucent colour laid over the game for the pause menu and the result panel, by theme.
    static tovik::Color4B themeOverlayColour(int theme);

    enum State : int32_t { Home = 0, ScrollIn = 1, Playing = 2, Paused = 3, Over = 4 };

    // The tag of the pause overlay.
    static constexpr int kPauseOverlayTag = -4;
    // The bitmap font of the score during a round, and every letter it is written with.
    static constexpr const char* kScoreFont = "manteka.fnt";
    static constexpr const char* kScoreLetters = "0123456789";

    static MainScene* create();
    bool init() override;
    void update(float dt) override;

    virtual bool onTouchBegan(tovik::Touch* touch, tovik::Event* event);
    virtual void onTouchEnded(tovik::Touch* touch, tovik::Event* event);

    void createMenu();
    // Leaves the title screen and starts the scroll-in.
    void startGame();
    void gameOver();
    void showGameOverScene();
    // Adds points to the score; nothing for fewer than one.
    void setScore(int points);
    // A new scene on its title screen, behind a 0.6 s fade through black.
    void home();
    void pause();
    void resume();

    State getState() const { return _state; }
    State getSavedState() const { return _savedState; }
    int getScore() const { return _score; }
    bool isGameOverShown() const { return _gameOverShown; }
    tovik::Sprite* getReadyHint() const { return _readyHint; }
    tovik::Sprite* getScoreBackground() const { return _scoreBackground; }
    tovik::Label* getScoreLabel() const { return _scoreLabel; }
    tovik::MenuItemLabel* getHomeItem() const { return _homeItem; }
    tovik::MenuItemLabel* getResumeItem() const { return _resumeItem; }
    Player* getPlayer() const { return _player; }
    Terrain* getTerrain() const { return _terrain; }
    ::Home* getTitleLayer() const { return _titleLayer; }

protected:
    MainScene() = default;
    ~MainScene() override;

private:
    // One frame of play, in steps no longer than the world is built to scroll in one test.
    void play(float dt);
    // Both custom events: a jump in the air is paused, nothing else is.
    void onInterruption();
    void onBackKey(int keyCode);

    bool _gameOverShown = false;
    State _state = Home;
    State _savedState = Home;
    int _score = 0;
    tovik::Sprite* _readyHint = nullptr;
    tovik::Sprite* _scoreBackground = nullptr;
    tovik::Label* _scoreLabel = nullptr;
    tovik::MenuItemLabel* _homeItem = nullptr;
    tovik::MenuItemLabel* _resumeItem = nullptr;
    tovik::Size _visibleSize;
    tovik::SpriteFrameCache* _frameCache = nullptr;
    tovik::EventListenerTouchOneByOne* _touchListener = nullptr;
    Player* _player = nullptr;
    Terrain* _terrain = nullptr;
    ::Home* _titleLayer = nullptr;
};
