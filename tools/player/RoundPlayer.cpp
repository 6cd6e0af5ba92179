/*
 * Runs a per-tick state machine. A finger that is down is released first; otherwise the running
 * MainScene's state picks one action: tapping play, jumping, or sharing and then retrying on the
 * result panel. Every touch is written as a script line, parsed back, and sent through the sink
 * that beforeTick stores, so touch, tap and play run only inside beforeTick. The per-scene
 * counters restart whenever a different scene object runs.
 */
#include "RoundPlayer.h"

#include <cstdio>

#include "JumpPlanner.h"
#include "scene/GameOver.h"
#include "scene/Home.h"
#include "scene/MainScene.h"
#include "scene/Objects/Player.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/director/Director.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/TKEAGLView.h"

namespace player_tool {

namespace {

// Where the finger goes during play: low on the screen, clear of every button.
constexpr float kPlayXFraction = 0.5f;
// The y is measured from the view's top, since view y runs downward.
constexpr float kPlayYFraction = 0.85f;
// Ticks the result panel needs to be in before its buttons are pressed.
constexpr uint64_t kPanelIn = 45;
// Ticks from pressing share to pressing retry, so retry falls on tick 57 of Over.
constexpr uint64_t kShareToRetry = 12;
constexpr uint64_t kTapLength = 2;

// Returns null until a GameOver child has been added to the scene.
GameOver* resultPanel(MainScene* scene) {
    for (tovik::Node* child : scene->getChildren()) {
        if (auto* panel = dynamic_cast<GameOver*>(child)) return panel;
    }
    return nullptr;
}

// The retry button: the panel's first menu item.
tovik::Node* retryButton(GameOver* panel) {
    for (tovik::Node* child : panel->getPanel()->getChildren()) {
        if (auto* menu = dynamic_cast<tovik::Menu*>(child)) return menu->getChildren().at(0);
    }
    return nullptr;
}

}  // namespace

// The generator is seeded once, so the same seed draws the same jump counts and waits.
RoundPlayer::RoundPlayer(uint32_t seed, int rounds) : _random(seed), _rounds(rounds) {}

void RoundPlayer::touch(uint64_t tick, tovik::TKEAGLView* view, const char* phase, float x, float y) {
    char line[96];
    // Two decimals round the finger's position, for example 160.456 to 160.46. The delivered touch
    // matches the replayed one only because of the read-back below.
    std::snprintf(line, sizeof line, "%llu %s 1 %.2f %.2f", static_cast<unsigned long long>(tick), phase, x, y);
    _script.emplace_back(line);
    // Read back as the script reader reads it, so that the replay gets exactly these touches.
    float px = 0;
    float py = 0;
    std::sscanf(line, "%*u %*s %*d %f %f", &px, &py);
    tovik::PlatformTouch finger;
    finger.identity = 1;
    finger.x = px;
    finger.y = py;
    const std::string name(phase);
    (void)view;
    (*_sink)(name == "began" ? tovik::EventTouch::EventCode::BEGAN : tovik::EventTouch::EventCode::ENDED, {finger});
    // Every touch moves _lastTick forward, so the script's length covers it.
    _lastTick = tick;
}

void RoundPlayer::tap(uint64_t tick, tovik::TKEAGLView* view, tovik::Node* node) {
    // The node's centre in design points, then in the view's points (y downward).
    const tovik::Vec2 centre = node->convertToWorldSpace(
        tovik::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
    tovik::GLView* glView = tovik::Director::getInstance()->getOpenGLView();
    const tovik::Size design = glView->getDesignResolutionSize();
    const tovik::Rect viewport = glView->getViewPortRect();
    // Converts frame pixels to view points. For example, bounds 375 over a frame width of 750
    // gives 0.5.
    const float pointsPerPixel = view->getBoundsWidth() / glView->getFrameSize().width;
    const float x = (centre.x * glView->getScaleX() + viewport.origin.x) * pointsPerPixel;
    // Design y runs upward, so it is flipped against the design height before scaling and adding
    // the viewport offset.
    const float y = ((design.height - centre.y) * glView->getScaleY() + viewport.origin.y) * pointsPerPixel;
    touch(tick, view, "began", x, y);
    _holding = true;
    _releaseAt = tick + kTapLength;
    _holdX = x;
    _holdY = y;
}

void RoundPlayer::beforeTick(uint64_t tick, tovik::TKEAGLView* view, const TouchSink& sink) {
    _sink = &sink;
    if (_holding) {
        // While a finger is down nothing else is chosen. It is lifted on the first call at or
        // after _releaseAt.
        if (tick >= _releaseAt) {
            touch(tick, view, "ended", _holdX, _holdY);
            _holding = false;
        }
        return;
    }
    auto* scene = dynamic_cast<MainScene*>(tovik::Director::getInstance()->getRunningScene());
    // Once finished, nothing new is pressed, but a held finger is still released above.
    if (scene == nullptr || _finished) return;
    // A new scene object restarts the counters and draws 1 to 3 jumps that aim to land.
    if (scene != _scene) {
        _scene = scene;
        _sceneTicks = 0;
        _overTicks = 0;
        _shared = false;
        _retried = false;
        _jumpsLeft = std::uniform_int_distribution<int>(1, 3)(_random);
        _wait = 0;
    }
    ++_sceneTicks;
    switch (scene->getState()) {
        case MainScene::Home:
            // The title screen has faded in: play.
            if (_sceneTicks > 30 && scene->getTitleLayer() != nullptr && !scene->getTitleLayer()->isPlay()) {
                tap(tick, view, scene->getTitleLayer()->getMenu()->getChildren().at(0));
            }
            break;
        case MainScene::Playing:
            play(tick, view, scene);
            break;
        case MainScene::Over: {
            // The round is counted once, on the first tick in Over.
            if (++_overTicks == 1) ++_roundsPlayed;
            GameOver* panel = resultPanel(scene);
            if (panel == nullptr) break;
            if (!_shared && _overTicks >= kPanelIn) {
                _shared = true;
                tap(tick, view, panel->getShareItem());
            } else if (_shared && !_retried && _overTicks >= kPanelIn + kShareToRetry) {
                _retried = true;
                // When enough rounds are played, retry is not pressed, and this tick becomes the
                // last one the script needs.
                if (_roundsPlayed < _rounds) {
                    tap(tick, view, retryButton(panel));
                } else {
                    _finished = true;
                    _lastTick = tick;
                }
            }
            break;
        }
        case MainScene::ScrollIn:
        case MainScene::Paused:
            break;
    }
}

void RoundPlayer::play(uint64_t tick, tovik::TKEAGLView* view, MainScene* scene) {
    Player* character = scene->getPlayer();
    // A new wait of 0 to 12 ticks is drawn on every tick the character isn't ready, so the wait
    // counts from when it becomes ready.
    if (character->getState() != Player::Ready || character->isTouching()) {
        _wait = std::uniform_int_distribution<int>(0, 12)(_random);
        return;
    }
    if (_wait > 0) {
        --_wait;
        return;
    }
    // While jumps are left, the hold aims for the column; after that, it aims to miss and end the
    // round.
    int hold = _jumpsLeft > 0 ? JumpPlanner::holdToReach(scene) : JumpPlanner::holdToMiss(scene);
    if (hold < 0) hold = JumpPlanner::kLongestHold;
    // After the missing jump, _jumpsLeft goes to zero or below, so any later jump in the same
    // scene also aims to miss.
    --_jumpsLeft;
    const float x = view->getBoundsWidth() * kPlayXFraction;
    const float y = view->getBoundsHeight() * kPlayYFraction;
    touch(tick, view, "began", x, y);
    _holding = true;
    _releaseAt = tick + static_cast<uint64_t>(hold);
    _holdX = x;
    _holdY = y;
    // A zero-frame hold is lifted on this same tick, not on the next call.
    if (hold == 0) {
        touch(tick, view, "ended", x, y);
        _holding = false;
    }
}

}  // namespace player_tool
