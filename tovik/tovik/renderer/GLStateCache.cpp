/*
 * Mirrors a few GL states in one file-local StateCache, so each setter skips the GL call when the
 * target value is already recorded. kUnknown marks a state whose GL value is not known, so the
 * next setter for it goes through to GL. The VAO and the attribute flags instead start at 0,
 * meaning no VAO bound and no arrays enabled. invalidateStateCache puts everything back to these
 * defaults except the active texture unit.
 */
#include "tovik/renderer/GLStateCache.h"

#include "tovik/base/Configuration.h"
#include "tovik/renderer/GLExtensions.h"
#include "tovik/renderer/RenderContext.h"

namespace tovik {
namespace GL {

namespace {

constexpr GLuint kUnknown = 0xFFFFFFFFu;

struct StateCache {
    GLuint currentProgram = kUnknown;
    GLenum blendSrc = kUnknown;
    GLenum blendDst = kUnknown;
    GLenum activeTexture = kUnknown;
    GLuint boundTextures[kMaxActiveTextures] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                                kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                                kUnknown, kUnknown, kUnknown, kUnknown};
    GLuint vao = 0;
    uint32_t attributeFlags = 0;
};

StateCache s_state;
uint64_t s_contextSerial = 0;

// Checked on every call, and both the configuration and the extension must agree.
bool vaoSupported() {
    Configuration* configuration = Configuration::getInstance();
    return configuration != nullptr && configuration->supportsShareableVAO() &&
           GLExtensions::get().hasVertexArrays();
}

}  // namespace

void useProgram(GLuint program) {
    if (program != s_state.currentProgram) {
        s_state.currentProgram = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program) {
    if (program == s_state.currentProgram) {
        // Forgetting the name means a later program that gets the same name is not wrongly
        // skipped.
        s_state.currentProgram = kUnknown;
    }
    glDeleteProgram(program);
}

void blendFunc(GLenum src, GLenum dst) {
    if (src == s_state.blendSrc && dst == s_state.blendDst) {
        return;
    }
    s_state.blendSrc = src;
    s_state.blendDst = dst;
    // The pair (ONE, ZERO) blends like no blending at all, so only GL_BLEND is switched off; GL
    // keeps whatever factors were set before, while the cache records ONE, ZERO.
    if (src == GL_ONE && dst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
    }
}

void bindTexture2D(GLuint texture) { bindTexture2DN(0, texture); }

void bindTexture2DN(GLuint unit, GLuint texture) {
    // A unit of 16 or more is ignored without any GL call.
    if (unit >= static_cast<GLuint>(kMaxActiveTextures) || s_state.boundTextures[unit] == texture) {
        return;
    }
    s_state.boundTextures[unit] = texture;
    const GLenum unitEnum = GL_TEXTURE0 + unit;
    // The active unit is left where it is afterwards, so code that calls glActiveTexture directly
    // would put the mirror out of step.
    if (s_state.activeTexture != unitEnum) {
        s_state.activeTexture = unitEnum;
        glActiveTexture(unitEnum);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(GLuint texture) {
    for (GLuint& bound : s_state.boundTextures) {
        if (bound == texture) {
            bound = kUnknown;
        }
    }
    glDeleteTextures(1, &texture);
}

void bindVAO(GLuint vao) {
    // When VAOs are unsupported, the recorded VAO is left unchanged as well.
    if (!vaoSupported() || s_state.vao == vao) {
        return;
    }
    s_state.vao = vao;
    GLExtensions::get().bindVertexArray(vao);
}

void enableVertexAttribs(uint32_t flags) {
    // The VAO is unbound first, so the switches below act on the default vertex array state and
    // not on some VAO.
    bindVAO(0);
    // Only changed bits are touched. For example, recorded 0b011 and flags 0b101 give changed =
    // 0b110: array 2 is enabled, array 1 disabled, and array 0 left alone.
    const uint32_t changed = flags ^ s_state.attributeFlags;
    for (GLuint index = 0; changed != 0 && index < 16; ++index) {
        const uint32_t bit = 1u << index;
        if ((changed & bit) == 0) {
            continue;
        }
        if ((flags & bit) != 0) {
            glEnableVertexAttribArray(index);
        } else {
            glDisableVertexAttribArray(index);
        }
    }
    // Bits above 15 are recorded even though GL never sees them.
    s_state.attributeFlags = flags;
}

void invalidateStateCache() {
    if (RenderContext* context = RenderContext::get()) {
        context->resetMatrixStack();
    }
    const GLenum activeTexture = s_state.activeTexture;
    // Program, blend and textures become unknown again, with the VAO and flags back at 0.
    s_state = StateCache();
    s_state.activeTexture = activeTexture;
}

uint64_t contextSerial() { return s_contextSerial; }

void setContextSerial(uint64_t serial) { s_contextSerial = serial; }

void setProjectionMatrixDirty() {}

}  // namespace GL
}  // namespace tovik
