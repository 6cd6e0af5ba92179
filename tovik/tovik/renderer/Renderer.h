#pragma once
// Turns the commands recorded during one visit of the scene into GL draw calls.
//
// What was recorded for a frame lives until that frame is drawn: the renderer holds a reference
// to the owner of each command (the node it belongs to) from addCommand until render() has drawn
// it, so a node let go in between (its scene replaced at the switch point, the node removed, its
// last reference released by whoever recorded it from an update) goes only after the frame.
//
// Queue 0 is the main queue; group commands open further queues, kept for the renderer's life
// and recycled through the GroupCommandManager. Once per frame render() sorts every queue,
// draws queue 0 (group commands draw their queues at their place) and empties them all.
// Consecutive quad commands of equal material id share one indexed draw call: their quads are
// copied into one CPU array, transformed to world space there (or copied whole when the command
// has them in world space already), and uploaded with one glBufferData into one dynamic vertex buffer reused
// every frame, over an index buffer built once. Custom, batch and group
// commands first draw what is pending. The director owns the renderer; main thread only.

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Size.h"
#include "tovik/math/VertexTypes.h"
#include "tovik/renderer/RenderQueue.h"

namespace tovik {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

constexpr int DEFAULT_RENDER_QUEUE = 0;

class Renderer {
public:
    // The quads the vertex array holds: as many as 16-bit indices can address (65536 / 6).
    static constexpr int VBO_SIZE = 65536 / 6;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6;

    // Makes no GL objects; render() only empties the queues until initGLView.
    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the index array and the GL buffers (and VAO where shareable). A GL context must be
    // current.
    void initGLView();
    // The context the buffers were made in is gone: forgets their names (deleting them would
    // delete whatever the new context calls by those names) and makes them again in the
    // current context.
    void recreateGLObjects();

    // Appends to the queue of the group being recorded and keeps `owner`, the object the command
    // belongs to, until the frame is drawn (or dropped undrawn by clean()).
    void addCommand(RenderCommand* command, Ref* owner) {
        if (command != nullptr) {
            _recordingQueue->push_back(command);
            if (owner != nullptr) {
                owner->retain();
                _frameOwners.push_back(owner);
            }
        }
    }
    // A command that outlives the frame by itself, its owner being kept longer than the frame
    // by whoever records it.
    void addCommand(RenderCommand* command) { addCommand(command, nullptr); }
    void pushGroup(int renderQueueID);
    void popGroup();
    // Appends an empty queue; its index.
    int createRenderQueue();

    // Draws every recorded command, then empties the queues and lets the frame's owners go.
    void render();
    // Empties the queues undrawn and lets the frame's owners go.
    void clean();

    // The window the visibility tests measure against (in points).
    void setWindowSize(const Size& size) { _windowSize = size; }
    const Size& getWindowSize() const { return _windowSize; }
    // Whether a rectangle of `size` at `transform` may show in the window.
    bool checkVisibility(const Mat4& transform, const Size& size);
    // The same test for a rectangle whose world-space bounding box is already known: it may show
    // when the box overlaps the window.
    bool checkVisibility(float minX, float minY, float maxX, float maxY) const {
        const Size& window = _windowSize;
        return minX < window.width && maxX > 0 && minY < window.height && maxY > 0;
    }

    int64_t getDrawnBatches() const { return _drawnBatches; }
    int64_t getDrawnVertices() const { return _drawnVertices; }
    // Other drawing paths (texture atlases) count their calls here too.
    void addDrawnBatches(int64_t number) { _drawnBatches += number; }
    void addDrawnVertices(int64_t number) { _drawnVertices += number; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    size_t getRenderQueueCount() const { return _renderGroups.size(); }

private:
    void setupIndices();
    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();
    void visitRenderQueue(const RenderQueue& queue);
    void visitCommands(const std::vector<RenderCommand*>& commands);
    void visitCommand(RenderCommand* command);
    void appendQuads(const QuadCommand* command);
    void flush();
    // Post-draws and forgets the pending mesh command, if any.
    void endMeshRun();
    void drawBatchedQuads();
    bool useVAO() const;

    // Points _recordingQueue at the queue of the group on top of the stack.
    void updateRecordingQueue() { _recordingQueue = &_renderGroups[static_cast<size_t>(_commandGroupStack.back())]; }

    // Gives back the references addCommand took.
    void releaseFrameOwners();

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    // The owners of the recorded commands, one reference each, kept until the frame is drawn.
    std::vector<Ref*> _frameOwners;
    // The queue addCommand appends to, kept by whatever changes the group stack or moves the
    // queues, so that recording a command doesn't look it up.
    RenderQueue* _recordingQueue = nullptr;
    uint32_t _lastMaterialID = 0;
    // The mesh command whose render state is applied, until a quad, another mesh or a flush
    // ends its run.
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    // The quad commands whose quads are in the array but not drawn yet, as runs of consecutive
    // commands of one batchable material: drawing then walks runs, not commands, and never
    // touches the commands again. Room for one run per quad is reserved up front.
    struct QuadRun {
        const QuadCommand* first;
        uint32_t materialID;
        int quadCount;
    };
    std::vector<QuadRun> _batchedQuadRuns;
    V3F_C4B_T2F_Quad _quads[VBO_SIZE];
    GLushort _indices[INDEX_VBO_SIZE];
    GLuint _quadVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};  // vertices, indices
    int _numberQuads = 0;
    bool _glViewAssigned = false;
    bool _usesVAO = false;
    // The window the visibility test measures against, handed over by the engine's top each
    // frame and whenever the window changes size.
    Size _windowSize;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    GroupCommandManager* _groupCommandManager = nullptr;
};

}  // namespace tovik
