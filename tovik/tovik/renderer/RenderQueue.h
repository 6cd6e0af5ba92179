#pragma once
// The commands of one render queue in three lists by global order: below 0, exactly 0 (and any
// order that compares neither below nor above, such as NaN), above 0. Drawing order is the
// negative list, the zero list in recording order, then the positive list. A queue never owns
// its commands; clearing keeps the lists' capacity, so a steady frame allocates nothing.

#include <cstddef>
#include <vector>

#include "tovik/renderer/RenderCommand.h"

namespace tovik {

class RenderQueue {
public:
    // In line: every draw of every node records through it.
    void push_back(RenderCommand* command) {
        const float order = command->getGlobalOrder();
        if (order < 0) {
            _queueNegZ.push_back(command);
        } else if (order > 0) {
            _queuePosZ.push_back(command);
        } else {
            _queue0.push_back(command);
        }
    }
    size_t size() const;
    // Sorts the negative and positive lists by ascending global order (unstable).
    void sort();
    // Indexes the lists one after the other; null past the end.
    RenderCommand* operator[](size_t index) const;
    void clear();

    const std::vector<RenderCommand*>& getNegativeCommands() const { return _queueNegZ; }
    const std::vector<RenderCommand*>& getZeroCommands() const { return _queue0; }
    const std::vector<RenderCommand*>& getPositiveCommands() const { return _queuePosZ; }

private:
    std::vector<RenderCommand*> _queueNegZ;
    std::vector<RenderCommand*> _queue0;
    std::vector<RenderCommand*> _queuePosZ;
};

}  // namespace tovik
