#pragma once
// Draws a whole nested render queue at its own place in the enclosing queue's order. The owner
// adds the group command, then pushes its id (Renderer::pushGroup); everything recorded until
// popGroup lands in the group's queue. Its queue id comes from the director's renderer's
// GroupCommandManager and goes back there when the command is destroyed.

#include "tovik/renderer/RenderCommand.h"

namespace tovik {

class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the order and takes a queue id afresh (the same or another free one).
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

private:
    int _renderQueueID;
};

}  // namespace tovik
