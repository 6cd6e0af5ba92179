#pragma once
// Draws a whole nested render queue at its own place in the enclosing queue's order. The owner
// adds the group command, then pushes its id (Renderer::pushGroup); everything recorded until
// popGroup lands in the group's queue. Its queue id comes from the director's renderer's
// GroupCommandManager and goes back to that same manager, which the command keeps alive, when
// the command is destroyed or takes an id afresh: a command that outlives its director never
// frees an id that a later renderer has handed out.

#include "tovik/renderer/RenderCommand.h"

namespace tovik {

class GroupCommandManager;

class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the order and takes a queue id afresh (the same or another free one) from the
    // current renderer.
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

private:
    // Takes a free id from the current renderer's manager and retains that manager.
    void takeID();
    // Gives the id back to the manager it came from and lets go of that manager.
    void giveIDBack();

    int _renderQueueID = 0;
    GroupCommandManager* _manager = nullptr;
};

}  // namespace tovik
