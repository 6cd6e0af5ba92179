/*
 * Lays out columns ahead of the character in patterns of three and scrolls the columns, the
 * background and the birds left at the jump curve's horizontal speed while the character is in the
 * air. Each contact with a column is judged as either a side hit or a landing. A column's tag goes
 * from Ahead to Passed as it slides past the character, and to Counted once scored. A landing
 * turns the passed columns into pending points, which getScore hands out once. Birds perch on new
 * columns every few columns, move on when the character comes near, and are dropped once off
 * screen.
 */
#include "scene/Objects/Terrain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "scene/Objects/Background.h"
#include "scene/Objects/Bird.h"
#include "scene/Objects/Column.h"
#include "scene/Objects/Player.h"
#include "scene/utils/GameRandom.h"
#include "scene/utils/UtilsGame.h"
#include "settings/ScreenSetting.h"
#include "sfx/GameSound.h"
#include "tovik/2d/ActionEase.h"
#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/ScaleTo.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/Sequence.h"

namespace {

// The fastest launch (1500 points per second at 20 degrees from the vertical): its horizontal
// and vertical speeds.
constexpr double kFastestHorizontal = 513.0302;
// These are 1500 × Player::kSin20 ≈ 513.03 and 1500 × Player::kCos20 ≈ 1409.54.
constexpr double kFastestVertical = 1409.539;

// How far inside the character's right edge a column's left edge hits its side, and the overlap
// a landing needs on each side.
constexpr float kSideBandInner = 15;
// Example: with the character's right edge at 250, a column whose left edge lies between 235 and
// 245 is a side hit.
constexpr float kSideBandOuter = 5;
constexpr float kLandingOverlap = 15;

constexpr int kBirdZ = 11;
constexpr int kBonusZ = 11;
constexpr int kColumnZ = 7;
// The fixed time step that movingCloud hands to bird sounds and bird updates, since it receives no
// frame time.
constexpr float kBirdStep = 0.017f;

}  // namespace

Terrain::Terrain(tovik::Scene* scene, Player* character) : _scene(scene), _character(character) {
    _visible = ScreenSetting::visibleSize();
    _background = new Background(scene);
    _pendingPoints = 0;

    // Hidden until a jump over several columns shows its points.
    _bonusLabel = tovik::Label::createWithTTF("0", kBonusFont, kBonusSize, tovik::Size::ZERO,
                                              tovik::TextHAlignment::LEFT, tovik::TextVAlignment::TOP);
    if (_bonusLabel != nullptr) {
        _bonusLabel->setOpacity(0);
        _bonusLabel->setScale(0);
        _bonusLabel->setColor(tovik::Color3B(38, 107, 115));
        _bonusLabel->setPosition(_visible.width / 2 - _bonusLabel->getContentSize().width / 2, _visible.height - 320);
        scene->addChild(_bonusLabel, kBonusZ);
    }

    _pattern = Reachable;
    _randomGaps = true;
    _indexInPattern = 0;
    _currentColumn = 0;

    _birdSoundPeriod = UtilsGame::makeRand(3, 5);
    _birdSoundTime = 0;
    _birdCounter = 0;
    // A period of 0 lets the next checkCreateBird call pass its counter check, so the opening bird
    // is attempted at once; the real period is drawn right after.
    _birdPeriod = 0;
    // The first bird comes from just off the left edge (almost always) onto the character's head
    // and waits there until play begins.
    const float side = GameRandom::next() == 0 ? 1.5f : -0.5f;
    const float y = UtilsGame::makeRand(_visible.height / 2, _visible.height - 10);
    checkCreateBird(_visible.width * side, y);
    if (Bird* first = _birds.back()) {
        // The target y is the start column's top (height / 2 - kStartColumnDepth, as createTerrain
        // makes it) plus the character and its spring, which puts the bird just over the
        // character's head.
        first->flyTo(_visible.width / 2 - character->getWidth() / 3,
                     _visible.height / 2 - kStartColumnDepth + character->getHeight() +
                         character->getHeightSpring() - 5);
        first->wait();
    }
    _birdPeriod = static_cast<int>(UtilsGame::makeRand(1, 2));

    // Every column stands at least kMinGap past the middle of the one before, so the widest
    // screen is filled long before kMaxStartColumns; the count ends the loop whatever the
    // character's and the columns' sizes.
    for (int made = 0; made < kMaxStartColumns; ++made) {
        // The first pass always makes the start column. After that, the loop stops as soon as the
        // last column's x reaches 1.5 screen widths.
        if (!_columns.empty() &&
            !(static_cast<double>(_columns.back()->getPositionX()) < 1.5 * static_cast<double>(_visible.width))) {
            break;
        }
        createTerrain();
    }
}

// The background is created with new and is owned here; columns, birds and the label belong to the
// scene.
Terrain::~Terrain() { delete _background; }

// index counts from the leftmost column still kept, so a column's index drops as earlier columns
// scroll away.
float Terrain::getHeightAt(int index) const {
    Column* column = _columns.at(index);
    return column != nullptr ? column->getContentSize().height : 0;
}

// Gives the height of the fastest jump once it has crossed the gap minus the character's width and
// 15 points, using Player's -1125 coefficient. Example: a gap of 370 and a width of 100 give t =
// 255 / 513.03 ≈ 0.497 s, and a rise of 1409.54 × 0.497 - 1125 × 0.247 ≈ 423 points above
// fromHeight.
float Terrain::reachableHeight(float fromHeight, float gap) const {
    const double t = (gap - _character->getWidth() - 15) / kFastestHorizontal;
    return static_cast<float>(fromHeight + kFastestVertical * t - 1125 * t * t);
}

// Draws a height in steps of 5 between lo and hi, and redraws to avoid the previous column's
// height unless a repeat can't be avoided: a forced single height, a range capped at kMinHeight,
// or an empty range.
float Terrain::drawHeight(float lo, float hi, bool single) {
    float height = UtilsGame::makeRandStep(lo, hi, 5);
    if (single || hi == kMinHeight || lo == hi) return height;
    // Bounds too close for their steps to differ give the same height every time: the draws
    // are counted, and after so many a repeat stands.
    for (int draws = 1; height == _lastHeight && draws < kMaxHeightDraws; ++draws) {
        height = UtilsGame::makeRandStep(lo, hi, 5);
    }
    return height;
}

// The gap is measured from the middle of the last column. The height comes from the current
// pattern, and every third column switches to a different pattern.
void Terrain::createTerrain() {
    const float pw = _character->getWidth();
    const float ph = _character->getHeight();
    float height = 0;
    float gap = 0;
    if (_columns.empty()) {
        height = _visible.height / 2 - kStartColumnDepth;
    } else {
        // Never below the narrowest gap, so that each column stands further on than the last
        // even beside a character as wide as the screen.
        const float largestGap = std::max(kMinGap, _visible.width - pw >= 570 ? 370 : _visible.width - 200 - pw);
        const float lastTop = _columns.back()->getContentSize().height;
        float hi = kMaxHeight;
        // The first column of a pattern draws the gap and flips a coin: either the other two
        // columns draw their own gaps, or they repeat this one.
        if (_indexInPattern == 0) {
            gap = UtilsGame::makeRandStep(kMinGap, largestGap, 10);
            _randomGaps = GameRandom::next() % 2 != 0;
            _patternGap = gap;
            float lo = kMinHeight;
            bool single = false;
            // Peak and StairsUp take fixed ceilings, and their later columns are built up from
            // there by kStairStep. The other patterns use the fastest jump's reach, capped at
            // kMaxHeight.
            if (_pattern == Peak) {
                hi = 611;
            } else if (_pattern == StairsUp) {
                hi = 537;
            } else {
                hi = std::min(reachableHeight(lastTop, gap), kMaxHeight);
            }
            // For StairsDown, lo sits two steps above kMinHeight (or at 463 with the standard
            // step), one step for each later column going down.
            if (_pattern == StairsDown) {
                if (hi >= kMaxHeight) {
                    _stairStep = kStairStep;
                    lo = 463;
                } else {
                    _stairStep = (hi - kMinHeight) / 5;
                    lo = 2 * _stairStep + kMinHeight;
                }
            }
            // If even the fastest jump can't reach kMinHeight, the column is pinned at the
            // reachable height when that is over 50, and drawn at kMinHeight otherwise.
            if ((_pattern == Flat || _pattern == StairsDown || _pattern == Reachable) && hi < kMinHeight) {
                if (hi > 50) {
                    lo = hi;
                    single = true;
                } else {
                    hi = kMinHeight;
                }
            }
            height = drawHeight(lo, hi, single);
        } else {
            gap = _randomGaps ? UtilsGame::makeRandStep(kMinGap, largestGap, 10) : _patternGap;
            switch (_pattern) {
                case Flat:
                    height = _lastHeight;
                    break;
                case Peak:
                    // Peak climbs one step on its second column and drops one step on its third.
                    height = _indexInPattern == 1 ? lastTop + kStairStep : lastTop - kStairStep;
                    break;
                case StairsUp:
                    height = lastTop + kStairStep;
                    break;
                case StairsDown:
                    height = lastTop - _stairStep;
                    break;
                case Reachable: {
                    const float reach = reachableHeight(lastTop, gap);
                    float lo = kMinHeight;
                    bool single = false;
                    if (reach > kMaxHeight) {
                        hi = kMaxHeight;
                    } else if (reach >= kMinHeight) {
                        hi = reach;
                    } else {
                        hi = reach > 50 ? reach : kMinHeight;
                        lo = hi;
                        single = true;
                    }
                    height = drawHeight(lo, hi, single);
                    break;
                }
            }
        }
        // Leave head room under a high column that comes soon after the last one.
        if (height > hi - ph && gap < _visible.width / 2) height -= ph;
    }

    // hi is still kMaxHeight for the later columns of Flat, Peak and the stairs patterns, so the
    // head-room cut above compares against kMaxHeight there. The height is stored after that cut,
    // so Flat repeats the reduced value.
    _lastHeight = height;
    Column* column = Column::createWithSize(height);
    float x = 0;
    if (_columns.empty()) {
        column->setTag(Start);
        x = _visible.width / 2 - column->getContentSize().width / 2;
    } else {
        Column* last = _columns.back();
        // Example: a last column at x 300 that is 80 wide, with a gap of 200, places this column
        // at 300 + 40 + 200 = 540.
        x = last->getPositionX() + last->getContentSize().width / 2 + gap;
        column->setTag(Ahead);
        // The second column starts half a screen further right; the scroll-in closes that.
        if (_columns.size() == 1) x += _visible.width / 2;
        checkCreateBird(x, height);
    }
    column->setPosition(x, 0);
    _columns.pushBack(column);
    _scene->addChild(column, kColumnZ);

    // The post-increment counts the start column as slot 0 of the opening Reachable pattern, so
    // that pattern adds only two more columns. After the third slot, patterns are redrawn until a
    // different one comes up.
    if (_indexInPattern++ == 2) {
        Pattern next = _pattern;
        while (next == _pattern) next = static_cast<Pattern>(UtilsGame::makeRandTo(5));
        _pattern = next;
        _indexInPattern = 0;
    }
}

void Terrain::update(float dt) {
    // At most one column is added per frame, whenever the last column has moved left of the
    // screen's right edge.
    if (_columns.empty() || _columns.back()->getPositionX() < _visible.width) createTerrain();
    if (_character->getState() == Player::Jumping) {
        const float dx = _character->getJumpSpeed() * dt;
        _background->movingBackground(dx);
        movingColumn(false, dx);
    }
    // This is checked again after the scroll: a landing found during the scroll records
    // _currentColumn, and that index survives only if the state is no longer Jumping.
    if (_character->getState() == Player::Jumping) _currentColumn = 0;
    // After 10 s of waiting with no birds left, a bird is offered just off the right edge, still
    // subject to checkCreateBird's counter.
    if (_character->getTimeWait() > 10 && _birds.empty()) {
        checkCreateBird(_visible.width + 10, UtilsGame::makeRand(_visible.height / 2, _visible.height - 100));
    }
    updateBird();
}

void Terrain::movingColumn(bool scrollIn, float dx) {
    if (!scrollIn) {
        // Columns are erased in place, so the index only advances past a column that is kept.
        for (ptrdiff_t i = 0; i < _columns.size();) {
            Column* column = _columns.at(i);
            column->movingColumn(dx);
            checkCollideWithPlayer(column);
            // A column is kept while its x is no further left than minus its width. A Passed
            // column is kept wherever it is until it has been counted.
            if (column->getPositionX() >= -column->getContentSize().width || column->getTag() == Passed) {
                if (column->getPositionX() < _character->getPositionX() + _character->getWidth() / 2 &&
                    column->getTag() == Ahead) {
                    column->setTag(Passed);
                }
                ++i;
            } else {
                column->removeFromParentAndCleanup(true);
                _columns.erase(i);
            }
        }
        for (Bird* bird : _birds) bird->moveLeft(dx);
        return;
    }

    // The scroll-in moves the start column with the character and closes the extra half screen
    // in front of the second column over the whole scroll.
    const float extra = _visible.width * dx / (2 * (_visible.width / 2 - 200));
    for (ptrdiff_t i = 0; i < _columns.size(); ++i) _columns.at(i)->movingColumn(i == 0 ? dx : dx + extra);
    for (ptrdiff_t i = 0; i < _birds.size();) {
        Bird* bird = _birds.at(i);
        // The bird at index 0, unless it is Perched, moves with the start column and is dropped
        // once off screen. Every other bird moves with the later columns.
        if (i == 0 && bird->getState() != Bird::Perched) {
            bird->moveLeft(dx);
            const float x = bird->getPositionX();
            if (bird->getPositionY() > _visible.height || x < -10 || x > _visible.width + 10) {
                bird->removeFromParentAndCleanup(true);
                _birds.erase(i);
                continue;
            }
        } else {
            bird->moveLeft(dx + extra);
        }
        ++i;
    }
}

void Terrain::movingBackground(float dx) { _background->movingBackground(dx); }

void Terrain::movingCloud() {
    _background->movingCloud(0.2f);
    _background->animateWater(0.3f);
    soundBird(kBirdStep);
    for (Bird* bird : _birds) bird->update(kBirdStep);
}

void Terrain::checkCollideWithPlayer(Column* column) {
    const float pw = _character->getWidth();
    const float ph = _character->getHeight();
    const tovik::Rect player(_character->getPositionX() - pw / 2, _character->getPositionY() - ph / 2, pw, ph);
    const tovik::Rect box = column->getBox();
    // A Falling character touches nothing, so a side hit is acted on only once.
    if (!player.intersectsRect(box) || _character->getState() == Player::Falling) return;

    // A side hit needs the column's left edge 5 to 15 points inside the character's right edge,
    // with the column's top more than 5 points above the character's feet.
    if (box.getMinX() > player.getMaxX() - kSideBandInner && box.getMinX() < player.getMaxX() - kSideBandOuter &&
        player.getMinY() + 5 < box.getMaxY()) {
        _character->fall();
        return;
    }
    // A landing needs isFallDown and at least 15 points of overlap on both sides of the column;
    // any other contact is ignored.
    if (!_character->isFallDown() || !(player.getMaxX() - kLandingOverlap > box.getMinX()) ||
        !(player.getMinX() + kLandingOverlap < box.getMaxX())) {
        return;
    }
    _currentColumn = static_cast<int>(_columns.getIndex(column));
    _character->setPositionY(box.getMaxY() + ph / 2);
    // edge is true when the character's box lies wholly left or wholly right of the column's
    // middle.
    _character->preRun(player.getMaxX() < box.getMidX() || player.getMinX() > box.getMidX());
    if (column->getTag() == Ahead) column->setTag(Passed);

    int points = 0;
    // Each Passed column up to the landed one scores a point and becomes Counted, so no column
    // scores twice. Example: jumping over two columns to land on the third scores 3, doubled to 6
    // and shown as "+6"; landing on the next column scores 1 with no bonus.
    for (int i = 0; i <= _currentColumn && i < _columns.size(); ++i) {
        Column* passed = _columns.at(i);
        if (passed->getTag() == Passed) {
            ++points;
            passed->setTag(Counted);
        }
    }
    _pendingPoints = points;
    if (_pendingPoints >= 2) {
        _pendingPoints *= 2;
        bonusScore(_pendingPoints);
    }
}

// Hands out the pending points once. Any column still tagged Passed, including one beyond the
// landed column, becomes Counted so it never scores later.
int Terrain::getScore() {
    if (_pendingPoints < 1) return 0;
    const int points = _pendingPoints;
    _pendingPoints = 0;
    for (Column* column : _columns) {
        if (column->getTag() == Passed) column->setTag(Counted);
    }
    return points;
}

// The two sequences run together: the label reaches full size after 0.5 s, fades out from 0.71 s
// to 1.11 s, and snaps to scale 0 at 1.41 s.
void Terrain::bonusScore(int points) {
    GameSound::getInstance()->playEffect("sfx/bonus.mp3", false);
    if (_bonusLabel == nullptr) return;
    char text[16];
    std::snprintf(text, sizeof text, "+%d", points);
    _bonusLabel->setString(text);
    // It springs up, holds, and vanishes; the fade runs beside the scaling.
    _bonusLabel->runAction(tovik::Sequence::create(tovik::EaseElasticOut::create(tovik::ScaleTo::create(0.5f, 1.0f)),
                                                   tovik::DelayTime::create(0.9f), tovik::ScaleTo::create(0.01f, 0),
                                                   nullptr));
    _bonusLabel->runAction(tovik::Sequence::create(tovik::FadeIn::create(0.01f), tovik::DelayTime::create(0.7f),
                                                   tovik::FadeOut::create(0.4f), nullptr));
}

// Only every _birdPeriod-th call makes a bird, and the period is redrawn with makeRand(3, 6) each
// time one is made.
void Terrain::checkCreateBird(float x, float y) {
    if (++_birdCounter < _birdPeriod) return;
    _birdCounter = 0;
    _birdPeriod = static_cast<int>(UtilsGame::makeRand(3, 6));

    Bird* bird = Bird::create();
    if (bird == nullptr) return;
    // The bird's bottom rests at y, shifted right of x by a random multiple-of-5 offset drawn
    // between half its width and 20.
    bird->landed(x + UtilsGame::makeRandStep(bird->getWidth() / 2, 20, 5), y + bird->getHeight() / 2);
    _birds.pushBack(bird);
    _scene->addChild(bird, kBirdZ);

    // When GameRandom::next() is a multiple of 5, a second bird lands beside the first. This never
    // happens while no column exists, so the constructor's opening bird comes alone.
    if (GameRandom::next() % 5 == 0 && !_columns.empty()) {
        Bird* second = Bird::create();
        if (second == nullptr) return;
        second->landed(bird->getPositionX() + UtilsGame::makeRandStep(bird->getWidth() * 1.5f, 20, 5),
                       y + second->getHeight() / 2);
        _birds.pushBack(second);
        _scene->addChild(second, kBirdZ);
    }
}

// _currentColumn is clamped because column indices shift as columns are erased.
Column* Terrain::currentColumn() const {
    if (_columns.empty()) return nullptr;
    const ptrdiff_t index = std::max<ptrdiff_t>(0, std::min<ptrdiff_t>(_currentColumn, _columns.size() - 1));
    return _columns.at(index);
}

void Terrain::updateBird() {
    Column* current = currentColumn();
    if (current == nullptr) return;
    const float pw = _character->getWidth();
    const float ph = _character->getHeight();
    const float springHeight = _character->getHeightSpring();
    const float waited = _character->getTimeWait();
    const Player::State state = _character->getState();
    const int currentIndex = static_cast<int>(_columns.getIndex(current));

    for (ptrdiff_t i = 0; i < _birds.size();) {
        Bird* bird = _birds.at(i);
        // After more than 7 s standing Ready, each of the first two birds that isn't already
        // waiting flies either to the next column's top at its x, or above the current column at
        // head height near x 200. It then waits there.
        if (waited > 7 && i <= 1 && state == Player::Ready && !bird->isWait()) {
            if (GameRandom::next() % 2 == 0) {
                Column* next = _columns.at(std::min<ptrdiff_t>(currentIndex + 1, _columns.size() - 1));
                bird->flyTo(next->getPositionX(), next->getTop());
            } else {
                bird->flyTo(200 - pw / 3, current->getTop() + ph + springHeight - 6);
            }
            bird->wait();
        } else if (waited <= 7 && bird->getState() != Bird::FlyingAway) {
            const tovik::Vec2 landing = bird->getLanded();
            const tovik::Rect spot(landing.x - 20, landing.y - 20, 40, 40);
            const tovik::Rect above(200, _character->getPositionY() - 200, 100, 250);
            const tovik::Rect standing(200 - pw, current->getTop(), 2 * pw, ph + springHeight);
            const bool jumping = state == Player::Jumping;
            // While the wait is 7 s or less, a bird moves on if it isLanded, if its landing spot
            // meets the band above x 200 during a jump, if that spot overlaps the standing
            // character when not jumping, or if it is left of x 200.
            const bool moveOn = bird->isLanded() || (jumping && spot.intersectsRect(above)) ||
                                (spot.intersectsRect(standing) && !jumping) || bird->getPositionX() < 200;
            if (moveOn) {
                int k = currentIndex;
                // k becomes the first column from the current one that lies right of the bird and
                // whose successor is already past the screen's right edge; if no column matches, k
                // stays the current column.
                for (int j = currentIndex; j < _columns.size() - 1; ++j) {
                    if (bird->getPositionX() < _columns.at(j)->getPositionX() &&
                        _columns.at(j + 1)->getPositionX() > _visible.width) {
                        k = j;
                        break;
                    }
                }
                // The bird flies to that column only if it is a later column, the bird isn't
                // already FlyingTo, and getRandomLand() is under 50; otherwise it flies up.
                if (k > currentIndex && bird->getState() != Bird::FlyingTo && bird->getRandomLand() < 50) {
                    bird->flyTo(_columns.at(k)->getPositionX(), _columns.at(k)->getTop());
                } else {
                    bird->flyUp();
                }
            }
        }

        const float x = bird->getPositionX();
        // Perched birds are never removed here. Any other bird goes once it is above the screen or
        // beyond -0.25 or 1.4 screen widths.
        if (bird->getState() != Bird::Perched &&
            (bird->getPositionY() > _visible.height || x < -0.25f * _visible.width ||
             static_cast<double>(x) > 1.4 * static_cast<double>(_visible.width))) {
            bird->removeFromParentAndCleanup(true);
            _birds.erase(i);
        } else {
            ++i;
        }
    }
}

// Plays a random bird call after every 3 to 5 s of accumulated time, redrawing the period after
// each call.
void Terrain::soundBird(float dt) {
    _birdSoundTime += dt;
    if (_birdSoundTime < _birdSoundPeriod) return;
    _birdSoundPeriod = UtilsGame::makeRand(3, 5);
    _birdSoundTime = 0;
    const std::vector<std::string>& calls = GameSound::BirdSounds;
    const int index = static_cast<int>(UtilsGame::makeRand(0, static_cast<float>(calls.size() - 1)));
    GameSound::getInstance()->playEffect(calls[static_cast<size_t>(index)], false);
}
