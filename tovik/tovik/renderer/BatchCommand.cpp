#include "tovik/renderer/BatchCommand.h"

#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLStateCache.h"

namespace tovik {

BatchCommand::BatchCommand() : _mv(Mat4::IDENTITY) { _type = Type::BATCH_COMMAND; }

void BatchCommand::init(float globalOrder, GLProgram* glProgram, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalOrder;
    _shader = glProgram;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
    // The atlas's texture name is read here once texture atlases exist in the engine.
    _textureID = 0;
}

void BatchCommand::execute() const {
    if (_shader != nullptr) {
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // The atlas draws its own quads here once texture atlases exist in the engine.
}

}  // namespace tovik
