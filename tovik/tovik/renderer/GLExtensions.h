#pragma once
// The GL ES 2.0 extension functions the renderer uses: vertex array objects and buffer mapping.
// ES 2.0 libraries don't export them, so they are looked up once, on first use, with a context
// current. A null pointer means the GL doesn't offer the function.

#include <GLES2/gl2.h>

namespace tovik {
namespace GLExtensions {

using GenVertexArraysFn = void (*)(GLsizei, GLuint*);
using BindVertexArrayFn = void (*)(GLuint);
using DeleteVertexArraysFn = void (*)(GLsizei, const GLuint*);
using MapBufferFn = void* (*)(GLenum, GLenum);
using UnmapBufferFn = GLboolean (*)(GLenum);

struct Functions {
    GenVertexArraysFn genVertexArrays = nullptr;
    BindVertexArrayFn bindVertexArray = nullptr;
    DeleteVertexArraysFn deleteVertexArrays = nullptr;
    MapBufferFn mapBuffer = nullptr;
    UnmapBufferFn unmapBuffer = nullptr;

    bool hasVertexArrays() const { return genVertexArrays && bindVertexArray && deleteVertexArrays; }
    bool hasMapBuffer() const { return mapBuffer && unmapBuffer; }
};

// The functions, looked up on the first call.
const Functions& get();

// GL_WRITE_ONLY_OES, the only access the renderer maps with.
constexpr GLenum kWriteOnly = 0x88B9;

}  // namespace GLExtensions
}  // namespace tovik
