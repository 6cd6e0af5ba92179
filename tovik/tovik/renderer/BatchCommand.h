#pragma once
// Draws a texture atlas (the quads of a batch node, an atlas node or a label) with one program,
// blend function and model-view matrix, in one call of the atlas's own buffers.

#include <GLES2/gl2.h>

#include "tovik/math/BlendFunc.h"
#include "tovik/math/Mat4.h"
#include "tovik/renderer/RenderCommand.h"

namespace tovik {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand {
public:
    BatchCommand();

    // Keeps the program, blend, atlas (none retained) and a copy of the matrix; the texture is
    // the atlas's texture at this moment.
    void init(float globalOrder, GLProgram* glProgram, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform);
    // Uses the program with its built-ins for the matrix, binds the texture, sets the blend
    // function and draws the atlas's quads.
    void execute() const;

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getGLProgram() const { return _shader; }
    const BlendFunc& getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

private:
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

}  // namespace tovik
