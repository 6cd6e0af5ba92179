#pragma once
// The title layer every new main scene lays over its idle world: the logo, the play button, the
// rate and other-application buttons and the sound switch. It starts the looping water sound
// while sound is on, asks for the banner and, once per process, for an interstitial. The play
// button only raises a flag; the main scene polls it and starts the round itself.

#include "tovik/2d/Layer.h"

namespace tovik {
class Menu;
class Ref;
}  // namespace tovik

class MenuItemSpriteFrame;

class Home : public tovik::Layer {
public:
    static Home* create();
    bool init() override;
    void onEnter() override;

    bool isPlay() const { return _playRequested; }
    // Makes the sound switch when there is none and shows the current sound state on it.
    void reloadSoundMenuItem();
    void onSoundBtnTapped(tovik::Ref* sender);

    tovik::Menu* getMenu() const { return _menu; }
    MenuItemSpriteFrame* getSoundItem() const { return _soundItem; }

protected:
    Home() = default;
    ~Home() override = default;

private:
    tovik::Menu* _menu = nullptr;
    MenuItemSpriteFrame* _soundItem = nullptr;
    bool _playRequested = false;
};
