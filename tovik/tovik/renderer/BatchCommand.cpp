/*
 * Records one draw of a texture atlas: its order, program, blend and model-view matrix, set in
 * init. Executing it binds that state and draws all of the atlas's quads.
 */
#include "tovik/renderer/BatchCommand.h"

#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureAtlas.h"

namespace tovik {

BatchCommand::BatchCommand() : _mv(Mat4::IDENTITY) { _type = Type::BATCH_COMMAND; }

void BatchCommand::init(float globalOrder, GLProgram* glProgram, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalOrder;
    _shader = glProgram;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
    // The GL texture name is read once here, with 0 when there is no atlas or texture. A texture
    // the atlas gets later is not seen by execute.
    Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    _textureID = texture != nullptr ? texture->getName() : 0;
}

void BatchCommand::execute() const {
    if (_shader != nullptr) {
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas != nullptr) _textureAtlas->drawQuads();
}

}  // namespace tovik
