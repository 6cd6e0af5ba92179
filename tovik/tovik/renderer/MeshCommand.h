#pragma once
// Draws an indexed mesh from its own vertex and index buffers with one program state, texture,
// blend function, display colour and render state (face culling, depth test, depth writes).
// Consecutive commands of the same mesh (equal getMeshID) are drawn without applying the render
// state and buffers again: the renderer runs preBatchDraw for the first, batchDraw for each and
// postBatchDraw once the run ends (a quad, another mesh or the end of the queue).

#include <GLES2/gl2.h>

#include <cstdint>

#include "tovik/math/BlendFunc.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Vec4.h"
#include "tovik/renderer/RenderCommand.h"

namespace tovik {

class GLProgramState;

class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    // Deletes the VAO the command built, if any.
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // Nothing is retained: the program state and the buffers must outlive the frame. The state's
    // vertex attributes point into the vertex buffer; indexCount indices of indexFormat are drawn
    // as `primitive`.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, int64_t indexCount,
              const Mat4& modelView);

    void setCullFaceEnabled(bool enabled) { _cullFaceEnabled = enabled; }
    void setCullFace(GLenum face) { _cullFace = face; }
    void setDepthTestEnabled(bool enabled) { _depthTestEnabled = enabled; }
    void setDepthWriteEnabled(bool enabled) { _depthWriteEnabled = enabled; }
    // Sent as the uniform "u_color" with every draw.
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // `size` vec4 values sent as the uniform "u_matrixPalette" with every draw; the palette is
    // read at draw time and must stay valid while the command is drawn.
    void setMatrixPalette(const float* palette, int size);

    // Equal for two commands that draw the same buffers with the same material and render state.
    uint32_t getMeshID() const;
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    int64_t getIndexCount() const { return _indexCount; }
    const Mat4& getModelView() const { return _modelView; }
    GLuint getVAO() const { return _vao; }

    // Applies the render state, texture and blend function and binds the buffers (through a VAO
    // built on first use where shareable VAOs exist).
    void preBatchDraw();
    // Sends the colour (and palette), applies the program with the model-view matrix and its
    // uniforms, draws the elements and counts one draw call and indexCount vertices.
    void batchDraw();
    // Undoes what preBatchDraw changed.
    void postBatchDraw();

    void buildVAO();
    void releaseVAO();

private:
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Vec4 _displayColor = Vec4(1, 1, 1, 1);
    const float* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    // The state the palette's uniform callback was installed on, so it is installed once.
    GLProgramState* _paletteCallbackState = nullptr;
    GLuint _vao = 0;
    // The context the VAO was made in (GL::contextSerial).
    uint64_t _vaoContextSerial = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    int64_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _modelView;
};

}  // namespace tovik
