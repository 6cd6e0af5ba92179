#include "tovik/renderer/Renderer.h"

#include <cmath>
#include <cstring>

#include "tovik/base/Configuration.h"
#include "tovik/renderer/BatchCommand.h"
#include "tovik/renderer/CustomCommand.h"
#include "tovik/renderer/GLExtensions.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/MeshCommand.h"
#include "tovik/renderer/GroupCommand.h"
#include "tovik/renderer/GroupCommandManager.h"
#include "tovik/renderer/QuadCommand.h"

namespace tovik {

namespace {

constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

// Points the three vertex arrays at the bound vertex buffer's layout.
void setVertexPointers() {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

}  // namespace

Renderer::Renderer() {
    _commandGroupStack.reserve(16);
    _commandGroupStack.push_back(DEFAULT_RENDER_QUEUE);
    _renderGroups.reserve(16);
    _renderGroups.emplace_back();
    updateRecordingQueue();
    _batchedQuadRuns.reserve(VBO_SIZE);
    _groupCommandManager = new GroupCommandManager(this);
}

Renderer::~Renderer() {
    // While the group command manager still exists: an owner's group command gives its id back.
    releaseFrameOwners();
    _renderGroups.clear();
    _groupCommandManager->release();
    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO);
        if (_usesVAO) {
            GL::bindVAO(0);
            GLExtensions::get().deleteVertexArrays(1, &_quadVAO);
        }
    }
}

bool Renderer::useVAO() const { return _usesVAO; }

void Renderer::initGLView() {
    // A second GL view keeps the buffers made for the first; making new ones would leak those.
    if (_glViewAssigned) {
        return;
    }
    Configuration* configuration = Configuration::getInstance();
    _usesVAO = configuration->supportsShareableVAO() && GLExtensions::get().hasVertexArrays();
    setupIndices();
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::recreateGLObjects() {
    clean();
    _quadVAO = 0;
    _buffersVBO[0] = _buffersVBO[1] = 0;
    _glViewAssigned = false;
    initGLView();
}

void Renderer::setupIndices() {
    // Two triangles per quad over the corners top-left, bottom-left, top-right, bottom-right.
    for (int i = 0; i < VBO_SIZE; ++i) {
        const GLushort first = static_cast<GLushort>(i * 4);
        _indices[i * 6 + 0] = first;
        _indices[i * 6 + 1] = first + 1;
        _indices[i * 6 + 2] = first + 2;
        _indices[i * 6 + 3] = first + 3;
        _indices[i * 6 + 4] = first + 2;
        _indices[i * 6 + 5] = first + 1;
    }
}

void Renderer::setupBuffer() {
    if (_usesVAO) {
        setupVBOAndVAO();
    } else {
        setupVBO();
    }
}

void Renderer::setupVBOAndVAO() {
    GLExtensions::get().genVertexArrays(1, &_quadVAO);
    GL::bindVAO(_quadVAO);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quads), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() {
    glGenBuffers(2, _buffersVBO);
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quads), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::pushGroup(int renderQueueID) {
    if (renderQueueID >= 0 && static_cast<size_t>(renderQueueID) < _renderGroups.size()) {
        _commandGroupStack.push_back(renderQueueID);
        updateRecordingQueue();
    }
}

void Renderer::popGroup() {
    // The main queue stays at the bottom, so recording always has a queue.
    if (_commandGroupStack.size() > 1) {
        _commandGroupStack.pop_back();
        updateRecordingQueue();
    }
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    // The queues may have moved.
    updateRecordingQueue();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    if (_glViewAssigned) {
        _drawnBatches = 0;
        _drawnVertices = 0;
        for (RenderQueue& queue : _renderGroups) {
            queue.sort();
        }
        visitRenderQueue(_renderGroups[0]);
        flush();
    }
    clean();
}

void Renderer::clean() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _batchedQuadRuns.clear();
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
    // Last: an owner that goes now takes its commands with it, and the queues no longer point
    // at them.
    releaseFrameOwners();
}

void Renderer::releaseFrameOwners() {
    for (Ref* owner : _frameOwners) {
        owner->release();
    }
    _frameOwners.clear();
}

void Renderer::visitRenderQueue(const RenderQueue& queue) {
    visitCommands(queue.getNegativeCommands());
    visitCommands(queue.getZeroCommands());
    visitCommands(queue.getPositiveCommands());
}

namespace {

// A single quad already in world space (a sprite's) of a batchable material: the renderer copies
// it straight into its array when it continues the open run.
inline bool isSingleWorldQuad(const RenderCommand* command) {
    if (command->getType() != RenderCommand::Type::QUAD_COMMAND) {
        return false;
    }
    // A command with world quads has quads.
    const auto* quadCommand = static_cast<const QuadCommand*>(command);
    return quadCommand->getWorldQuads() != nullptr && quadCommand->getQuadCount() == 1;
}

}  // namespace

void Renderer::visitCommands(const std::vector<RenderCommand*>& commands) {
    RenderCommand* const* next = commands.data();
    RenderCommand* const* const end = next + commands.size();
    while (next != end) {
        // The common case on its own: a stretch of single world-space quads that continue the
        // open run of their material, while the array has room. An open run means the last
        // command visited was a quad command, so no mesh run is pending either. The run and the
        // count stay in locals: the copies could otherwise alias them.
        if (!_batchedQuadRuns.empty() && isSingleWorldQuad(*next)) {
            QuadRun& run = _batchedQuadRuns.back();
            const uint32_t materialID = run.materialID;
            int count = _numberQuads;
            while (materialID != 0 && count < VBO_SIZE && next != end && isSingleWorldQuad(*next)) {
                const auto* quadCommand = static_cast<const QuadCommand*>(*next);
                if (quadCommand->getMaterialID() != materialID) {
                    break;
                }
                _quads[count++] = *quadCommand->getWorldQuads();
                ++next;
            }
            run.quadCount += count - _numberQuads;
            _numberQuads = count;
            if (next == end) {
                break;
            }
        }
        visitCommand(*next++);
    }
}

// In line: a sprite's quad is appended once per frame.
inline __attribute__((always_inline)) void Renderer::appendQuads(const QuadCommand* command) {
    const int count = static_cast<int>(command->getQuadCount());
    if (const V3F_C4B_T2F_Quad* world = command->getWorldQuads()) {
        // The recorder already has the quads in world space: copied as they are (a single quad,
        // a sprite's, inline).
        if (count == 1) {
            _quads[_numberQuads] = *world;
        } else {
            std::memcpy(&_quads[_numberQuads], world, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(count));
        }
        _numberQuads += count;
        return;
    }
    const V3F_C4B_T2F* source = &command->getQuads()->tl;
    V3F_C4B_T2F* destination = &_quads[_numberQuads].tl;
    V3F_C4B_T2F* const end = destination + count * 4;
    // The hot loop of every frame, one pass over the quads: each vertex is copied with its
    // position replaced by m x (x, y, z, 1), spelled out flat with the matrix in locals so the
    // compiler keeps it in registers.
    const float* m = command->getModelView().m;
    const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6];
    const float m8 = m[8], m9 = m[9], m10 = m[10], m12 = m[12], m13 = m[13], m14 = m[14];
    for (; destination != end; ++destination, ++source) {
        const float x = source->vertices.x;
        const float y = source->vertices.y;
        const float z = source->vertices.z;
        destination->vertices.x = m0 * x + m4 * y + m8 * z + m12;
        destination->vertices.y = m1 * x + m5 * y + m9 * z + m13;
        destination->vertices.z = m2 * x + m6 * y + m10 * z + m14;
        destination->colors = source->colors;
        destination->texCoords = source->texCoords;
    }
    _numberQuads += count;
}

void Renderer::visitCommand(RenderCommand* command) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND: {
            endMeshRun();
            auto* quadCommand = static_cast<QuadCommand*>(command);
            const int64_t count = quadCommand->getQuadCount();
            if (count <= 0 || quadCommand->getQuads() == nullptr) {
                break;
            }
            if (count > VBO_SIZE) {
                // More quads than the array holds belong in a texture atlas; drawing part of
                // them would show a broken picture, so none are drawn.
                break;
            }
            if (_numberQuads + count > VBO_SIZE) {
                drawBatchedQuads();
            }
            // Material 0 never batches, so such a command always opens a run of its own.
            const uint32_t materialID = quadCommand->getMaterialID();
            if (!_batchedQuadRuns.empty() && materialID != 0 && _batchedQuadRuns.back().materialID == materialID) {
                _batchedQuadRuns.back().quadCount += static_cast<int>(count);
            } else {
                _batchedQuadRuns.push_back({quadCommand, materialID, static_cast<int>(count)});
            }
            appendQuads(quadCommand);
            break;
        }
        case RenderCommand::Type::CUSTOM_COMMAND:
            flush();
            static_cast<CustomCommand*>(command)->execute();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            flush();
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            const int queueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
            if (queueID > 0 && static_cast<size_t>(queueID) < _renderGroups.size()) {
                visitRenderQueue(_renderGroups[static_cast<size_t>(queueID)]);
            }
            break;
        }
        case RenderCommand::Type::MESH_COMMAND: {
            drawBatchedQuads();
            _lastMaterialID = 0;
            auto* meshCommand = static_cast<MeshCommand*>(command);
            if (_lastBatchedMeshCommand != nullptr &&
                _lastBatchedMeshCommand->getMeshID() == meshCommand->getMeshID()) {
                // The same mesh again: its state and buffers are in place.
                meshCommand->batchDraw();
            } else {
                endMeshRun();
                meshCommand->preBatchDraw();
                meshCommand->batchDraw();
                _lastBatchedMeshCommand = meshCommand;
            }
            break;
        }
        default:
            break;  // unknown commands are skipped
    }
}

void Renderer::flush() {
    drawBatchedQuads();
    _lastMaterialID = 0;
    endMeshRun();
}

void Renderer::endMeshRun() {
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _batchedQuadRuns.empty()) {
        return;
    }
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _numberQuads;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // One copy of the data: mapping a freshly orphaned buffer instead makes the GL clear the new
    // storage first, which costs more than the copy saves.
    glBufferData(GL_ARRAY_BUFFER, bytes, _quads, GL_DYNAMIC_DRAW);
    if (_usesVAO) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::bindVAO(_quadVAO);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    }

    int64_t start = 0;
    int64_t pending = 0;
    auto drawPending = [&] {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(pending * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(start * 6 * sizeof(GLushort))));
        ++_drawnBatches;
        _drawnVertices += pending * 6;
        start += pending;
        pending = 0;
    };
    for (const QuadRun& run : _batchedQuadRuns) {
        if (run.materialID != _lastMaterialID || run.materialID == 0) {
            if (pending > 0) {
                drawPending();
            }
            run.first->useMaterial();
            _lastMaterialID = run.materialID;
        }
        pending += run.quadCount;
    }
    if (pending > 0) {
        drawPending();
    }

    if (_usesVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedQuadRuns.clear();
    _numberQuads = 0;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    const Size& winSize = _windowSize;
    const float halfWidth = winSize.width / 2;
    const float halfHeight = winSize.height / 2;
    const float hx = size.width / 2;
    const float hy = size.height / 2;
    Vec3 centre;
    transform.transformPoint(Vec3(hx, hy, 0), &centre);
    const float cx = centre.x - halfWidth;
    const float cy = centre.y - halfHeight;
    const float* m = transform.m;
    const float extentX = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float extentY = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));
    return std::fabs(cx) - extentX < halfWidth && std::fabs(cy) - extentY < halfHeight;
}

}  // namespace tovik
