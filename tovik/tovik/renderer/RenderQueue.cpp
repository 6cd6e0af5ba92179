/*
 * Sizes, orders, indexes and clears the three lists as one drawing sequence.
 */
#include "tovik/renderer/RenderQueue.h"

#include <algorithm>

#include "tovik/renderer/RenderCommand.h"

namespace tovik {

size_t RenderQueue::size() const { return _queueNegZ.size() + _queue0.size() + _queuePosZ.size(); }

void RenderQueue::sort() {
    auto lessOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    // The zero list stays unsorted to keep recording order.
    std::sort(_queueNegZ.begin(), _queueNegZ.end(), lessOrder);
    std::sort(_queuePosZ.begin(), _queuePosZ.end(), lessOrder);
}

RenderCommand* RenderQueue::operator[](size_t index) const {
    if (index < _queueNegZ.size()) return _queueNegZ[index];
    // Example: with 2 negative and 3 zero commands, index 4 becomes 2 and returns the last zero
    // command.
    index -= _queueNegZ.size();
    if (index < _queue0.size()) return _queue0[index];
    index -= _queue0.size();
    if (index < _queuePosZ.size()) return _queuePosZ[index];
    return nullptr;
}

void RenderQueue::clear() {
    _queueNegZ.clear();
    _queue0.clear();
    _queuePosZ.clear();
}

}  // namespace tovik
