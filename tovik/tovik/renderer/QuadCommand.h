#pragma once
// Draws the caller's quads with one material (program state, texture, blend function). The
// renderer copies the quads into its vertex array, transforms them to world space by the
// model-view matrix (or takes the world-space quads the caller already has), and draws
// consecutive commands of equal material id in one call.

#include <GLES2/gl2.h>

#include <cstdint>

#include "tovik/math/BlendFunc.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/VertexTypes.h"
#include "tovik/renderer/RenderCommand.h"

namespace tovik {

class GLProgramState;

class QuadCommand : public RenderCommand {
public:
    QuadCommand();

    // Keeps the quads pointer (the caller's array, not copied) and a copy of the matrix. The
    // material id is recomputed only when the texture, the blend function or the program state
    // changed.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& mv);
    // As init, but the command reads the model-view matrix from `mv` itself instead of a copy:
    // for a recorder whose matrix stays in place and unchanged until the frame is drawn (a
    // node's own model-view matrix), which saves a moving sprite the copy every frame.
    // In line: a moving sprite records with it every frame.
    void initWithMatrixInPlace(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                               const BlendFunc& blendType, const V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                               const Mat4* mv) {
        _globalOrder = globalOrder;
        _quads = quads;
        _quadsCount = quadCount;
        _mvInPlace = mv;
        _worldQuads = nullptr;
        if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
            _textureID = textureID;
            _blendType = blendType;
            _glProgramState = glProgramState;
            generateMaterialID();
        }
    }

    // 0 (never batched) when the state holds user uniform values; otherwise XXH32 of the
    // program name, texture, blend source and destination as four little-endian 32-bit words.
    void generateMaterialID();
    // Binds the texture, sets the blend function and applies the program state.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int64_t getQuadCount() const { return _quadsCount; }
    const Mat4& getModelView() const { return _mvInPlace != nullptr ? *_mvInPlace : _mv; }

    // The quads already transformed by the model-view matrix, with their colours and texture
    // coordinates (as many as the quads, owned by the caller like them): the renderer then
    // copies them as they are instead of transforming the quads again. init forgets them; a
    // command without quads, which draws nothing, takes none.
    void setWorldQuads(const V3F_C4B_T2F_Quad* quads) { _worldQuads = _quads != nullptr ? quads : nullptr; }
    const V3F_C4B_T2F_Quad* getWorldQuads() const { return _worldQuads; }

private:
    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    const V3F_C4B_T2F_Quad* _quads = nullptr;
    int64_t _quadsCount = 0;
    // Before the matrix, with what the renderer reads of every command: the matrix is read
    // only where a batch starts.
    const V3F_C4B_T2F_Quad* _worldQuads = nullptr;
    // The recorder's own matrix, read in place; null when the copy below holds it.
    const Mat4* _mvInPlace = nullptr;
    Mat4 _mv;
};

}  // namespace tovik
