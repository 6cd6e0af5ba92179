#pragma once
// Runs its owner's callback at its place in the frame's order, after the renderer has drawn
// every quad recorded before it.

#include <functional>

#include "tovik/renderer/RenderCommand.h"

namespace tovik {

class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    void init(float globalOrder) { _globalOrder = globalOrder; }
    // Calls the callback, when one is set.
    void execute() const {
        if (func) func();
    }

    std::function<void()> func;
};

}  // namespace tovik
