#pragma once
// The game's button: a sprite menu item made from one sprite frame whose press feedback is a
// short scale animation. Pressing grows it to 1.1 times its resting scale in 0.1 s, the finger
// leaving shrinks it back in 0.1 s, and completing the press snaps it back at once before the
// callback runs. A press during the shrink grows from the resting scale recorded at the first
// press, so repeated presses never compound. A disabled item does nothing.

#include <functional>
#include <string>

#include "tovik/2d/MenuItemSprite.h"

class MenuItemSpriteFrame : public tovik::MenuItemSprite {
public:
    // The tag of the item's scale action.
    static int MenuItemSpriteFrameScaleActionTag;

    // The normal and selected images are two sprites of the frame; no disabled image. Null when
    // the frame is unknown.
    static MenuItemSpriteFrame* create(const std::string& frameName, const std::function<void(tovik::Ref*)>& callback);

    void activate() override;
    void selected() override;
    void unselected() override;

protected:
    MenuItemSpriteFrame() = default;
    ~MenuItemSpriteFrame() override;

    // The item's scale when a press began from rest.
    float _restScale = 1.0f;
    // Grow (1.1) rather than shrink (0.9) while pressed.
    bool _zoomIn = true;
};
