#pragma once
// The renderer module: nodes record render commands while the scene is visited, and the
// Renderer draws them once per frame.
//
// A command is a plain object owned by the node that records it. The renderer keeps a pointer
// to the command and a reference to its owner from Renderer::addCommand until the end of the
// frame's render(), so the command lives until then whatever becomes of the node meanwhile; the
// node must leave it unchanged until then. Commands land in a RenderQueue (queue 0, or the queue of
// the group being recorded) by their global order. Quad commands are batched by material id;
// custom commands run a callback; batch commands draw a texture atlas; group commands draw a
// whole nested queue at their place. Programs, program states and the GL state cache
// (GLProgram, GLProgramState, GL::) are what commands apply before drawing.

#include <cstdint>

namespace tovik {

class RenderCommand {
public:
    // Only the type field decides how the renderer treats a command; nothing else is virtual.
    enum class Type : uint32_t {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
    };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }

protected:
    RenderCommand() = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0;
};

}  // namespace tovik
