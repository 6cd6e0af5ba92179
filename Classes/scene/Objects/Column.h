#pragma once
// One pillar of the terrain: a layer whose position is its bottom-left corner and whose content
// size is (column sprite width, height). The theme's column sprite hangs from the top, so only
// its upper `height` points show above the ground; its foot is under the water. The tag holds
// the column's ColumnTag.

#include <cstdint>

#include "tovik/2d/Layer.h"

enum ColumnTag : int32_t {
    Start = 0,    // the round's first column, under the character at the start
    Ahead = 1,    // not yet passed
    Passed = 2,   // passed by the character, or landed on; not yet counted
    Counted = 3,  // its point has been counted
};

class Column : public tovik::Layer {
public:
    static Column* createWithSize(float height);
    bool initWithSize(float height);

    void movingColumn(float dx) { setPositionX(getPositionX() - dx); }
    float getTop() const { return getContentSize().height; }
    tovik::Rect getBox() const;

protected:
    Column() = default;
    ~Column() override = default;
};
