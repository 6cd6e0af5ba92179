/*
 * Records one indexed mesh draw from GL buffers. The renderer replays it with preBatchDraw (cull,
 * depth, texture, blend, and either a VAO or the buffers with attribute pointers), then batchDraw
 * (uniforms and the draw call), then postBatchDraw (undoes those switches). getMeshID folds the
 * fields that decide this setup into a 32-bit FNV-1a hash. A VAO is tagged with the context serial
 * current when it was made, and is built again, never reused, under another context.
 */
#include "tovik/renderer/MeshCommand.h"

#include <cstring>

#include "tovik/base/Configuration.h"
#include "tovik/renderer/GLExtensions.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/RenderContext.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {

namespace {

// FNV-1a over the raw bytes of one field.
template <typename T>
void mix(uint32_t& hash, const T& value) {
    // Bytes are taken in memory order, so a 4-byte GLuint adds four rounds; for _glProgramState,
    // the pointer's address is what gets hashed.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 16777619u;
    }
}

}  // namespace

// The model-view matrix starts as identity until init sets it.
MeshCommand::MeshCommand() : _modelView(Mat4::IDENTITY) { _type = Type::MESH_COMMAND; }

MeshCommand::~MeshCommand() { releaseVAO(); }

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, int64_t indexCount, const Mat4& modelView) {
    _globalOrder = globalOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    // Only a change of buffers drops the VAO; the next preBatchDraw with VAO support builds a new
    // one.
    if (vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer) {
        // A VAO records the buffers it was built with.
        releaseVAO();
    }
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _modelView = modelView;
}

void MeshCommand::setMatrixPalette(const float* palette, int size) {
    _matrixPalette = palette;
    // A null palette or a size of zero or less stores size 0, and then batchDraw installs no
    // palette callback.
    _matrixPaletteSize = palette != nullptr && size > 0 ? size : 0;
}

uint32_t MeshCommand::getMeshID() const {
    // FNV-1a offset basis; each mix multiplies by the FNV prime.
    uint32_t hash = 2166136261u;
    mix(hash, _textureID);
    mix(hash, _glProgramState);
    mix(hash, _blendType.src);
    mix(hash, _blendType.dst);
    mix(hash, _vertexBuffer);
    mix(hash, _indexBuffer);
    mix(hash, _primitive);
    mix(hash, _indexFormat);
    mix(hash, _indexCount);
    // The three switches are packed into one byte: for example, cull plus depth write gives 1|4 =
    // 5.
    const uint8_t state = (_cullFaceEnabled ? 1 : 0) | (_depthTestEnabled ? 2 : 0) | (_depthWriteEnabled ? 4 : 0);
    mix(hash, state);
    mix(hash, _cullFace);
    return hash;
}

void MeshCommand::preBatchDraw() {
    // Only the switches that are set get turned on, and postBatchDraw turns off the same set.
    if (_cullFaceEnabled) {
        glEnable(GL_CULL_FACE);
        glCullFace(_cullFace);
    }
    if (_depthTestEnabled) glEnable(GL_DEPTH_TEST);
    if (_depthWriteEnabled) glDepthMask(GL_TRUE);
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);

    if (Configuration::getInstance()->supportsShareableVAO() && GLExtensions::get().hasVertexArrays()) {
        // A VAO made on another context means nothing on this one: the command makes its own here.
        if (_vao == 0 || _vaoContextSerial != GL::contextSerial()) buildVAO();
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_glProgramState != nullptr) _glProgramState->applyAttributes(true);
        // The element buffer must be bound, because glDrawElements reads indices from offset 0 of
        // it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::batchDraw() {
    if (_glProgramState == nullptr) {
        return;
    }
    // Set on every draw; a program without u_color ignores it.
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize > 0 && _paletteCallbackState != _glProgramState) {
        // Installed once per state; the callback reads the palette when the uniform is applied.
        _glProgramState->setUniformCallback("u_matrixPalette", [this](GLProgram* program, Uniform* uniform) {
            if (_matrixPalette != nullptr && _matrixPaletteSize > 0) {
                program->setUniformLocationWith4fv(uniform->location, _matrixPalette,
                                                   static_cast<unsigned>(_matrixPaletteSize));
            }
        });
        _paletteCallbackState = _glProgramState;
    }
    // Attributes are not applied here, because preBatchDraw already set them up.
    _glProgramState->applyGLProgram(_modelView);
    _glProgramState->applyUniforms();
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (Renderer* renderer = RenderContext::get()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // The index count is what gets counted as drawn vertices.
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::postBatchDraw() {
    if (_cullFaceEnabled) glDisable(GL_CULL_FACE);
    if (_depthTestEnabled) glDisable(GL_DEPTH_TEST);
    if (_depthWriteEnabled) glDepthMask(GL_FALSE);
    // With a VAO, unbinding it restores the buffer bindings; without one, both buffers are
    // unbound.
    if (_vao != 0) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void MeshCommand::buildVAO() {
    releaseVAO();
    // The name is tagged with the current serial, so releaseVAO and preBatchDraw can tell which
    // context it belongs to.
    GLExtensions::get().genVertexArrays(1, &_vao);
    _vaoContextSerial = GL::contextSerial();
    GL::bindVAO(_vao);
    // glVertexAttribPointer records the array buffer bound at the time of the call, so it is bound
    // before the attributes are applied.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState != nullptr) {
        // The arrays are switched on inside the VAO itself: the state cache's switch would unbind it.
        _glProgramState->applyAttributes(false);
        const uint32_t flags = _glProgramState->getVertexAttribsFlags();
        for (GLuint index = 0; index < 16; ++index) {
            if ((flags & (1u << index)) != 0) glEnableVertexAttribArray(index);
        }
    }
    // The element buffer bound while the VAO is bound becomes part of the VAO.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The VAO is unbound before the buffers, because unbinding the element buffer while the VAO is
    // still bound would clear it from the VAO.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    // One made on another context is only forgotten: its name may be one of this context's VAOs.
    if (_vao != 0 && _vaoContextSerial == GL::contextSerial() && GLExtensions::get().hasVertexArrays()) {
        GL::bindVAO(0);
        GLExtensions::get().deleteVertexArrays(1, &_vao);
    }
    // The name is cleared whether or not it was deleted, so the next VAO draw builds a new one.
    _vao = 0;
}

}  // namespace tovik
