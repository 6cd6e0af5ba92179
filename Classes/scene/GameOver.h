#pragma once
// The result layer the main scene lays over the frozen round: the score and the best score, the
// new-best mark, the medal, and the retry, leaderboard, home and share buttons. It asks for an
// interstitial when shown, re-takes the share snapshot once the panel with its medal is on
// screen, and deletes the snapshot file when it leaves the scene.

#include <string>

#include "tovik/2d/Layer.h"
#include "tovik/math/Color3B.h"

namespace tovik {
class MenuItem;
class MenuItemLabel;
class Sprite;
}  // namespace tovik

// The share snapshot's file name in the temporary directory.
extern const std::string CapturedPhotoFileName;

class GameOver : public tovik::Layer {
public:
    // The panel's height; it is centred vertically.
    static constexpr float kPanelHeight = 696;
    // The font of the panel's numbers, at its sizes for the best score and this round's score,
    // and every letter they are written with.
    static constexpr const char* kNumberFont = "fonts/manteka.ttf";
    static constexpr float kBestScoreSize = 37;
    static constexpr float kScoreSize = 38;
    static constexpr const char* kNumberLetters = "0123456789";

    static GameOver* create(long score, bool isNewBest, int medal);
    bool init(long score, bool isNewBest, int medal);
    using tovik::Layer::init;
    void onEnter() override;
    void onExit() override;

    // A new theme and a new scene behind a 0.5 s fade through the backdrop's colour; without
    // goHome the new scene starts its round at once.
    void newGame(bool goHome);
    void shareTwitter(tovik::MenuItem* item, long score);

    // The medal frame shown for a medal index (the empty medal for anything unknown).
    static std::string medalFrame(int medal);

    tovik::MenuItemLabel* getShareItem() const { return _shareItem; }
    tovik::Sprite* getShareIcon() const { return _shareIcon; }
    tovik::Layer* getPanel() const { return _panel; }
    const tovik::Color3B& getFadeColour() const { return _fadeColour; }
    bool hasMedal() const { return _hasMedal; }

protected:
    GameOver() = default;
    ~GameOver() override = default;

private:
    tovik::MenuItemLabel* _shareItem = nullptr;
    tovik::Sprite* _shareIcon = nullptr;
    tovik::Layer* _panel = nullptr;
    tovik::Color3B _fadeColour;
    bool _hasMedal = false;
};
