/*
 * Gives quad commands their copied matrix, material id and material binding; the renderer uses the
 * id to join neighbouring quads and calls useMaterial when the id changes.
 */
#include "tovik/renderer/QuadCommand.h"

#include <xxhash.h>

#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GLStateCache.h"

namespace tovik {

QuadCommand::QuadCommand() : _mv(Mat4::IDENTITY) { _type = Type::QUAD_COMMAND; }

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, const V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                       const Mat4& mv) {
    _mv = mv;
    initWithMatrixInPlace(globalOrder, textureID, glProgramState, blendType, quads, quadCount, nullptr);
}

void QuadCommand::generateMaterialID() {
    if (_glProgramState == nullptr || _glProgramState->getUniformCount() > 0) {
        // Uniform values can differ between states of one program, so such quads never batch.
        _materialID = 0;
        return;
    }
    const GLProgram* program = _glProgramState->getGLProgram();
    // A null program hashes as name 0, so such states still batch together when texture and blend
    // agree.
    const uint32_t words[4] = {program != nullptr ? program->getProgram() : 0, _textureID, _blendType.src,
                               _blendType.dst};
    // Little-endian whatever the host, so ids are the same everywhere.
    unsigned char bytes[16];
    // Example: the word 0x01020304 becomes the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i) {
        bytes[i * 4 + 0] = static_cast<unsigned char>(words[i]);
        bytes[i * 4 + 1] = static_cast<unsigned char>(words[i] >> 8);
        bytes[i * 4 + 2] = static_cast<unsigned char>(words[i] >> 16);
        bytes[i * 4 + 3] = static_cast<unsigned char>(words[i] >> 24);
    }
    // A hash that comes out as 0 also stops batching, since the renderer treats material 0 as
    // never batched.
    _materialID = XXH32(bytes, sizeof(bytes), 0);
}

void QuadCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // The texture and blend are set even when there is no program state.
    if (_glProgramState != nullptr) {
        _glProgramState->apply(getModelView());
    }
}

}  // namespace tovik
