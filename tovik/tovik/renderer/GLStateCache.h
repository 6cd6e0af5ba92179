#pragma once
// The GL state cache: the one way the engine changes the current program, the blend function,
// 2D texture bindings, the vertex array object and the enabled vertex-attribute arrays. Each call
// is skipped when its target state is already current, so drawing code can re-apply its whole
// material freely. The cache mirrors the context faithfully only while nothing else changes
// those states. Main thread only: the state is global, like the GL context it mirrors.

#include <GLES2/gl2.h>

#include <cstdint>

namespace tovik {
namespace GL {

// The vertex-attribute flag bits for enableVertexAttribs (bit = 1 << attribute location).
enum {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// The number of texture units whose 2D binding is mirrored.
constexpr int kMaxActiveTextures = 16;

void useProgram(GLuint program);
// Forgets the program as current when it is, then deletes it.
void deleteProgram(GLuint program);

// (ONE, ZERO) switches blending off without setting factors; any other pair switches it on
// and sets the factors.
void blendFunc(GLenum src, GLenum dst);

void bindTexture2D(GLuint texture);
// `unit` 0 to 15; selects the unit only when another one is active.
void bindTexture2DN(GLuint unit, GLuint texture);
// Forgets the texture on every unit that holds it, then deletes it.
void deleteTexture(GLuint texture);

// Does nothing at all without shareable VAO support.
void bindVAO(GLuint vao);

// Unbinds any VAO, then enables and disables arrays 0 to 15 to match `flags`.
void enableVertexAttribs(uint32_t flags);

// Resets the director's matrix stacks and forgets every cached state (the active unit stays).
void invalidateStateCache();

// The serial of the GL context the engine draws with (GLView::getGLContextSerial), 0 before the
// director's first view. Objects that keep GL names note it when they make them: names made under
// another serial belong to another context and must be forgotten, never used or deleted here.
uint64_t contextSerial();
// The director's view changed context.
void setContextSerial(uint64_t serial);

// Called when the projection changes; nothing needs doing.
void setProjectionMatrixDirty();

}  // namespace GL
}  // namespace tovik
