/*
 * Looks up the OES vertex-array and buffer-mapping entry points by name, once, and hands every
 * caller the same table of function pointers.
 */
#include "tovik/renderer/GLExtensions.h"

#include "tovik/platform/GLProcAddress.h"

namespace tovik {
namespace GLExtensions {

namespace {

template <typename Fn>
Fn load(const char* name) {
    // Turns the untyped address into the typed pointer; a null address stays null.
    return reinterpret_cast<Fn>(getGLProcAddress(name));
}

Functions loadAll() {
    Functions functions;
    functions.genVertexArrays = load<GenVertexArraysFn>("glGenVertexArraysOES");
    functions.bindVertexArray = load<BindVertexArrayFn>("glBindVertexArrayOES");
    functions.deleteVertexArrays = load<DeleteVertexArraysFn>("glDeleteVertexArraysOES");
    functions.mapBuffer = load<MapBufferFn>("glMapBufferOES");
    functions.unmapBuffer = load<UnmapBufferFn>("glUnmapBufferOES");
    return functions;
}

}  // namespace

const Functions& get() {
    // A function-local static, so the five lookups run on the first call only.
    static const Functions functions = loadAll();
    return functions;
}

}  // namespace GLExtensions
}  // namespace tovik
