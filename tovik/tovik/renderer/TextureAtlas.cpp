/*
 * Keeps a CPU copy of up to MAX_QUADS textured quads with a fixed index array, and mirrors both
 * into two GL buffers, one for vertices and one for indices. initWithTexture allocates the arrays,
 * fills the indices and makes the GL objects. The edit methods change only the CPU arrays, the
 * total and the dirty flag; drawNumberOfQuads uploads dirty vertex data and then issues one
 * indexed draw. Where shareable vertex array objects exist, a VAO records the attribute layout and
 * index buffer once; otherwise the layout is set again on every draw. GL names belong to the
 * context serial recorded when they were made.
 */
#include "tovik/renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tovik/base/Configuration.h"
#include "tovik/base/Log.h"
#include "tovik/base/StringUtils.h"
#include "tovik/renderer/GLExtensions.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/RenderContext.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {

namespace {
constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Six indices per quad: two triangles sharing the quad's middle edge.
constexpr size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);
// Signed like the counts it is compared with, so negative requests fail the range checks.
constexpr int64_t kMaxQuads = TextureAtlas::MAX_QUADS;

// The offsets are byte offsets into the currently bound GL_ARRAY_BUFFER, not client pointers, so
// the vertex buffer must be bound before this runs.
void setVertexPointers() {
    // One interleaved vertex: position, colour and texture coordinates side by side, repeated four
    // times per quad.
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE maps the colour bytes 0..255 to 0.0..1.0 in the shader.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}
}  // namespace

TextureAtlas::~TextureAtlas() {
    freeArrays();
    // Names from another context may name the current context's own objects: those are left be.
    if (_glContextSerial == GL::contextSerial()) {
        if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
        if (_usesVAO && _VAOname != 0) {
            GLExtensions::get().deleteVertexArrays(1, &_VAOname);
            // Deleting the bound VAO leaves GL on VAO 0; this keeps the state cache agreeing with
            // that.
            GL::bindVAO(0);
        }
    }
    // Releases the reference taken in setTexture.
    if (_texture != nullptr) _texture->release();
}

std::string TextureAtlas::getDescription() const {
    return StringUtils::format("<TextureAtlas | totalQuads = %d>", int(_totalQuads));
}

void TextureAtlas::freeArrays() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    // Retain before release, so setting the texture the atlas already holds does not free it in
    // between.
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, int64_t capacity) {
    // Beyond MAX_QUADS the highest vertex index would not fit in a GLushort.
    if (capacity < 0 || capacity > kMaxQuads) return false;
    _capacity = capacity;
    _totalQuads = 0;
    setTexture(texture);

    // A capacity of 0 still allocates one zeroed element, so the pointers are non-null after a
    // successful init.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(size_t(capacity) > 0 ? size_t(capacity) : 1, kQuadBytes));
    _indices = static_cast<GLushort*>(std::calloc(size_t(capacity) > 0 ? size_t(capacity) : 1, kIndexBytesPerQuad));
    // Either allocation may fail; both are freed so the atlas is left empty with no texture.
    if (_quads == nullptr || _indices == nullptr) {
        freeArrays();
        setTexture(nullptr);
        _capacity = 0;
        return false;
    }
    setupIndices();
    setupGLObjects();
    return true;
}

void TextureAtlas::setupGLObjects() {
    // Both the configuration and the extension must agree; otherwise every draw sets the vertex
    // layout itself.
    _usesVAO = Configuration::getInstance()->supportsShareableVAO() && GLExtensions::get().hasVertexArrays();
    if (_usesVAO) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
    _glContextSerial = GL::contextSerial();
    // Marks the atlas dirty so the next draw uploads the quads into the new buffers.
    _dirty = true;
}

void TextureAtlas::remakeGLObjectsFromOtherContext() {
    // Same context: the existing names are still valid and nothing is remade.
    if (_glContextSerial == GL::contextSerial()) return;
    // The context that made the buffers is gone or not current: their names mean nothing here.
    _VAOname = 0;
    _buffersVBO[0] = _buffersVBO[1] = 0;
    setupGLObjects();
}

void TextureAtlas::setupIndices() {
    for (int64_t i = 0; i < _capacity; ++i) {
        // Quad i uses vertices 4i to 4i+3; for i = 16383 the last index is 65535, the largest
        // GLushort.
        const GLushort first = static_cast<GLushort>(i * 4);
        GLushort* quad = _indices + i * 6;
        quad[0] = first;
        quad[1] = first + 1;
        quad[2] = first + 2;
        quad[3] = first + 3;
        // Second triangle reuses the shared edge: for i = 2 the indices are 8, 9, 10, then 11, 10,
        // 9.
        quad[4] = first + 2;
        quad[5] = first + 1;
    }
}

void TextureAtlas::setupVBOandVAO() {
    GLExtensions::get().genVertexArrays(1, &_VAOname);
    // While this VAO is bound it records the attribute enables, the pointers and the element
    // buffer binding below.
    GL::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kQuadBytes * _capacity), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(kIndexBytesPerQuad * _capacity), _indices, GL_STATIC_DRAW);
    // The VAO is unbound before the element buffer is unbound; unbinding the element buffer first
    // would remove it from the VAO.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

void TextureAtlas::mapBuffers() {
    // With a VAO bound, binding the element buffer here would change that VAO's recorded state.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Sized for the whole capacity, even with fewer quads in use, so later draws can write any
    // range with glBufferSubData.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kQuadBytes * _capacity), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(kIndexBytesPerQuad * _capacity), _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, int64_t index) {
    if (quad == nullptr || index < 0 || index >= _capacity) return;
    // The total covers the written index: total 3 and index 7 give a total of 8, with quads 3 to 6
    // left as they were.
    _totalQuads = std::max(_totalQuads, index + 1);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index) {
    if (quad == nullptr || index < 0 || index > _totalQuads || _totalQuads >= _capacity) return;
    // Shifts the quads at index..total-1 up by one: with total 5 and index 2, quads 2 to 4 move to
    // 3 to 5.
    std::memmove(&_quads[index + 1], &_quads[index], size_t(_totalQuads - index) * kQuadBytes);
    _quads[index] = *quad;
    ++_totalQuads;
    _dirty = true;
}

void TextureAtlas::increaseTotalQuadsWith(int64_t amount) {
    // Every quad counted must be in the arrays: the moves of insertQuad and removeQuadAtIndex and
    // the draws go as far as the total. Both bounds are within the capacity, so nothing here can
    // overflow.
    const int64_t most = _capacity - _totalQuads;
    const int64_t least = -_totalQuads;
    if (amount > most || amount < least) {
        log("a texture atlas clamps a change of %lld to its %lld quads in use: it holds %lld",
            static_cast<long long>(amount), static_cast<long long>(_totalQuads), static_cast<long long>(_capacity));
        // With capacity 10 and total 7, +5 becomes +3 (total 10) and -9 becomes -7 (total 0). The
        // dirty flag is left unchanged.
        amount = amount > most ? most : least;
    }
    _totalQuads += amount;
}

void TextureAtlas::removeQuadAtIndex(int64_t index) {
    if (index < 0 || index >= _totalQuads) return;
    // Shifts the quads above index down by one, over the removed one; the last slot keeps a stale
    // copy outside the total.
    std::memmove(&_quads[index], &_quads[index + 1], size_t(_totalQuads - index - 1) * kQuadBytes);
    --_totalQuads;
    _dirty = true;
}

bool TextureAtlas::resizeCapacity(int64_t newCapacity) {
    if (newCapacity == _capacity) return true;
    if (newCapacity < 0 || newCapacity > kMaxQuads) return false;
    const int64_t oldCapacity = _capacity;
    // Shrinking drops the quads past the new capacity from the total.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    const size_t quadCount = size_t(newCapacity) > 0 ? size_t(newCapacity) : 1;
    // A successful realloc may move the block, so each new pointer is stored before the failure
    // check.
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, quadCount * kQuadBytes));
    if (quads != nullptr) _quads = quads;
    auto* indices = static_cast<GLushort*>(std::realloc(_indices, quadCount * kIndexBytesPerQuad));
    if (indices != nullptr) _indices = indices;
    // On failure, whichever block is still held is freed and the atlas becomes empty with capacity
    // 0.
    if (quads == nullptr || indices == nullptr) {
        freeArrays();
        _capacity = 0;
        _totalQuads = 0;
        return false;
    }
    if (newCapacity > oldCapacity) {
        // Only the added slots are zeroed; realloc keeps the old quads and leaves new memory
        // undefined.
        std::fill(_quads + oldCapacity, _quads + newCapacity, V3F_C4B_T2F_Quad{});
    }
    // Rebuilt for every slot, then uploaded in full with the vertex data, since both buffers are
    // sized by capacity.
    setupIndices();
    if (_glContextSerial == GL::contextSerial()) {
        mapBuffers();
    } else {
        remakeGLObjectsFromOtherContext();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::drawNumberOfQuads(int64_t count, int64_t start) {
    if (count == 0) return;
    // Compared without adding the two: a sum of large counts would overflow.
    if (count < 0 || start < 0 || start > _capacity || count > _capacity - start) {
        log("a texture atlas refuses to draw %lld quads from %lld: it holds %lld", static_cast<long long>(count),
            static_cast<long long>(start), static_cast<long long>(_capacity));
        return;
    }
    // Must come before any buffer is bound, since it may replace the buffer and VAO names.
    remakeGLObjectsFromOtherContext();
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    // The byte range of the drawn quads within the vertex buffer; for start 3 and count 2 it
    // begins at 3 * kQuadBytes.
    const GLintptr offset = GLintptr(start * kQuadBytes);
    const GLsizeiptr bytes = GLsizeiptr(count * kQuadBytes);
    if (_usesVAO) {
        if (_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            const GLExtensions::Functions& extensions = GLExtensions::get();
            if (extensions.hasMapBuffer()) {
                // Orphan the old storage so the driver need not wait for draws still reading it.
                glBufferData(GL_ARRAY_BUFFER, offset + bytes, nullptr, GL_DYNAMIC_DRAW);
                void* mapped = extensions.mapBuffer(GL_ARRAY_BUFFER, GLExtensions::kWriteOnly);
                if (mapped != nullptr) {
                    std::memcpy(static_cast<char*>(mapped) + offset, &_quads[start], size_t(bytes));
                    extensions.unmapBuffer(GL_ARRAY_BUFFER);
                }
            } else {
                glBufferData(GL_ARRAY_BUFFER, offset + bytes, nullptr, GL_DYNAMIC_DRAW);
                glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, &_quads[start]);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        // count * 6 indices, starting at start * 12 bytes into the element buffer recorded in the
        // VAO.
        glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const GLvoid*>(start * kIndexBytesPerQuad));
        GL::bindVAO(0);
    } else {
        // Without a VAO the buffer is bound on every draw, because setVertexPointers reads from
        // the bound buffer.
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            // Writes into the full-capacity storage made by mapBuffers, so quads outside the drawn
            // range stay in place.
            glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, &_quads[start]);
            _dirty = false;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // The pointers are set again each draw since nothing records them between draws here.
        setVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const GLvoid*>(start * kIndexBytesPerQuad));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    Renderer* renderer = RenderContext::get()->getRenderer();
    renderer->addDrawnBatches(1);
    // Counts six per quad: the index count passed to glDrawElements.
    renderer->addDrawnVertices(count * 6);
}

}  // namespace tovik
