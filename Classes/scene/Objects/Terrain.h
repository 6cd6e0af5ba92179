#pragma once
// The world of one round: the columns ahead of the character, made in patterns of three and
// scrolled to the left while the character jumps; the side-hit and landing tests; the points
// (a landing scores the column landed on plus every column jumped over, doubled when more than
// one); the scenery (Background), and the birds and ambient sounds around the columns.
//
// A plain object owned by the scene that hosts the round; it adds its nodes to that scene.
// During play the character stays at a fixed x and everything else moves.

#include <cstdint>

#include "tovik/base/Vector.h"
#include "tovik/math/Size.h"

namespace tovik {
class Label;
class Scene;
}  // namespace tovik

class Background;
class Bird;
class Column;
class Player;

class Terrain {
public:
    enum Pattern : int32_t { Flat = 0, Peak = 1, StairsUp = 2, StairsDown = 3, Reachable = 4 };

    static constexpr float kStartColumnDepth = 240;  // the start column's top is H / 2 - 240
    static constexpr float kMinGap = 120;
    static constexpr float kMinHeight = 315;
    static constexpr float kMaxHeight = 685;
    static constexpr float kStairStep = 74;
    // The most columns a new terrain makes before the round starts (a screen holds fewer than
    // ten at the narrowest gap), and the most draws for a height other than the last one's.
    static constexpr int kMaxStartColumns = 16;
    static constexpr int kMaxHeightDraws = 64;
    // The "+N" shown over a jump across several columns: its font and size, and every letter it
    // is written with.
    static constexpr const char* kBonusFont = "fonts/manteka.ttf";
    static constexpr float kBonusSize = 37;
    static constexpr const char* kBonusLetters = "+0123456789";

    Terrain(tovik::Scene* scene, Player* character);
    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    float getHeightAt(int index) const;
    void createTerrain();
    void update(float dt);
    void movingColumn(bool scrollIn, float dx);
    void movingBackground(float dx);
    // The ambient step of every frame, in every state of the round: clouds, water, bird calls
    // and birds, by fixed steps.
    void movingCloud();
    void checkCollideWithPlayer(Column* column);
    // Takes the points of the last landing (0 when there are none).
    int getScore();
    void bonusScore(int points);

    void checkCreateBird(float x, float y);
    void updateBird();
    void soundBird(float dt);

    // The height the fastest jump reaches after covering a gap from a column of the given
    // height: the upper bound of a reachable column.
    float reachableHeight(float fromHeight, float gap) const;

    const tovik::Vector<Column*>& getColumns() const { return _columns; }
    const tovik::Vector<Bird*>& getBirds() const { return _birds; }
    Background* getBackground() const { return _background; }
    Pattern getPattern() const { return _pattern; }
    int getIndexInPattern() const { return _indexInPattern; }
    int getCurrentColumn() const { return _currentColumn; }
    int getPendingPoints() const { return _pendingPoints; }
    tovik::Label* getBonusLabel() const { return _bonusLabel; }
    int getBirdPeriod() const { return _birdPeriod; }

private:
    float drawHeight(float lo, float hi, bool single);
    // The column of the current-column index, held within the list.
    Column* currentColumn() const;

    Pattern _pattern = Reachable;
    float _stairStep = 0;
    int _indexInPattern = 0;
    int _currentColumn = 0;
    tovik::Scene* _scene = nullptr;
    Player* _character = nullptr;
    Background* _background = nullptr;
    tovik::Vector<Column*> _columns;
    float _lastHeight = 0;
    float _patternGap = 0;
    bool _randomGaps = true;
    tovik::Vector<Bird*> _birds;
    int _birdCounter = 0;
    int _birdPeriod = 0;
    float _birdSoundPeriod = 0;
    float _birdSoundTime = 0;
    // The "+N" of a jump over several columns; the scene keeps it alive.
    tovik::Label* _bonusLabel = nullptr;
    int _pendingPoints = 0;
    tovik::Size _visible;
};
