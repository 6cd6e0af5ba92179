#pragma once
// Draws the caller's quads with one material (program state, texture, blend function). The
// renderer copies the quads into its vertex array, transforms them to world space by the
// model-view matrix (or takes the world positions the caller already has), and draws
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
    const Mat4& getModelView() const { return _mv; }

    // The corners of the quads already transformed by the model-view matrix (four per quad, in
    // the quad's corner order, owned by the caller like the quads): the renderer then copies
    // them instead of transforming the quads again. init forgets them.
    void setWorldPositions(const Vec3* positions) { _worldPositions = positions; }
    const Vec3* getWorldPositions() const { return _worldPositions; }

private:
    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    const V3F_C4B_T2F_Quad* _quads = nullptr;
    int64_t _quadsCount = 0;
    Mat4 _mv;
    const Vec3* _worldPositions = nullptr;
};

}  // namespace tovik
