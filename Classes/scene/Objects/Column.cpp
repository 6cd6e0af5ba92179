/*
 * Builds a column layer of a given height from the theme's column sprite; create returns it
 * autoreleased, or null when the layer or the sprite frame fails. getBox reports its rectangle
 * from position and content size.
 */
#include "scene/Objects/Column.h"

#include "scene/Objects/Background.h"
#include "scene/utils/GameRandom.h"
#include "settings/Settings.h"
#include "tovik/2d/Sprite.h"

Column* Column::createWithSize(float height) {
    auto* column = new Column();
    if (!column->initWithSize(height)) {
        delete column;
        return nullptr;
    }
    column->autorelease();
    return column;
}

bool Column::initWithSize(float height) {
    if (!tovik::Layer::init()) return false;
    tovik::Sprite* pillar = tovik::Sprite::createWithSpriteFrameName(
        Background::themePrefix(Settings::getInstance()->getBackground()) + "column.png");
    if (pillar == nullptr) return false;
    const float width = pillar->getContentSize().width;
    pillar->setAnchorPoint(tovik::Vec2(0.5f, 1));
    // With the anchor at its top centre placed at y = height, the sprite's top lines up with the
    // layer's top and the rest hangs below.
    pillar->setPosition(width / 2, height);
    // An even random draw flips the pillar, so neighbouring columns do not look identical.
    pillar->setFlippedX(GameRandom::next() % 2 != 0);
    addChild(pillar);
    setContentSize(tovik::Size(width, height));
    return true;
}

tovik::Rect Column::getBox() const {
    return tovik::Rect(getPositionX(), getPositionY(), getContentSize().width, getContentSize().height);
}
