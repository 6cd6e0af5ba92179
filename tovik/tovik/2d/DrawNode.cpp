#include "tovik/2d/DrawNode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovik/2d/SceneContext.h"
#include "tovik/base/Configuration.h"
#include "tovik/renderer/GLExtensions.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {

namespace {

// The name the length-texture program gives its texture coordinate.
constexpr const char* kLengthTexCoordName = "a_texcoord";

// No buffer grows past this many vertices: its size in bytes must fit the GL's signed sizes.
constexpr int64_t kMaxVertices = INT_MAX / static_cast<int64_t>(sizeof(V2F_C4B_T2F));

// The perpendicular of v, turned a quarter to the left.
Vec2 perpendicular(const Vec2& v) { return Vec2(-v.y, v.x); }

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& texCoord) {
    V2F_C4B_T2F result;
    result.vertices = position;
    result.colors = color;
    result.texCoords = Tex2F{texCoord.x, texCoord.y};
    return result;
}

// Per polygon vertex: how far to move it to shift both adjacent edges by one unit outwards
// (for clockwise order), and the normal of the edge that starts at it.
struct Extrusion {
    Vec2 offset;
    Vec2 normal;
};

// Reused by every polygon, so drawing again and again allocates only while polygons grow.
std::vector<Extrusion>& extrusionScratch() {
    static std::vector<Extrusion> scratch;
    return scratch;
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new DrawNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

DrawNode::~DrawNode() {
    std::free(_buffer);
    _buffer = nullptr;
    // Names from another context may name the current context's own objects: those are left be.
    if (_glContextSerial != GL::contextSerial()) {
        return;
    }
    if (_vbo != 0) {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
    if (_usesVAO && _vao != 0) {
        GL::bindVAO(0);
        GLExtensions::get().deleteVertexArrays(1, &_vao);
        _vao = 0;
    }
}

bool DrawNode::init() {
    if (!Node::init()) {
        return false;
    }
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (state == nullptr) {
        return false;
    }
    setGLProgramState(state);

    ensureCapacity(kInitialCapacity);
    if (_buffer == nullptr) {
        return false;
    }
    setupGLObjects();

    // Set once: the command reads the matrix and flags that draw() stores, so recording it
    // each frame builds no new function object.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    return true;
}

void DrawNode::setupGLObjects() {
    // The program is linked again in a new context, and may place the attribute elsewhere.
    if (const VertexAttrib* texCoord = getGLProgram()->getVertexAttrib(kLengthTexCoordName)) {
        _texCoordLocation = texCoord->index;
    }
    _usesVAO = Configuration::getInstance()->supportsShareableVAO() && GLExtensions::get().hasVertexArrays();
    if (_usesVAO) {
        GLExtensions::get().genVertexArrays(1, &_vao);
        GL::bindVAO(_vao);
    }
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity, _buffer,
                 GL_STREAM_DRAW);
    if (_usesVAO) {
        // The vertex array object remembers the layout; without one it is set at each draw.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(_texCoordLocation);
        setVertexPointers();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) {
        GL::bindVAO(0);
    }
    _glContextSerial = GL::contextSerial();
    _dirty = true;
}

void DrawNode::setVertexPointers() const {
    const GLsizei stride = static_cast<GLsizei>(sizeof(V2F_C4B_T2F));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(_texCoordLocation, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

void DrawNode::ensureCapacity(int count) {
    if (count <= 0 || static_cast<int64_t>(_bufferCount) + count <= _bufferCapacity) {
        return;
    }
    const int64_t wanted = std::min<int64_t>(
        static_cast<int64_t>(_bufferCapacity) + std::max(_bufferCapacity, count), kMaxVertices);
    if (wanted < static_cast<int64_t>(_bufferCount) + count) {
        return;  // beyond any buffer the GL could take; drawPolygon then draws nothing
    }
    auto* grown = static_cast<V2F_C4B_T2F*>(std::realloc(_buffer, sizeof(V2F_C4B_T2F) * static_cast<size_t>(wanted)));
    if (grown == nullptr) {
        return;
    }
    // The whole buffer is uploaded, so the unused tail is given defined contents.
    std::fill(grown + _bufferCapacity, grown + wanted, V2F_C4B_T2F{});
    _buffer = grown;
    _bufferCapacity = static_cast<int>(wanted);
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // Below three vertices there is no edge normal to speak of; a huge count would overflow the
    // vertex arithmetic.
    if (verts == nullptr || count < 3 || count > kMaxVertices / 9) {
        return;
    }

    std::vector<Extrusion>& extrusions = extrusionScratch();
    extrusions.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vec2& previous = verts[(i - 1 + count) % count];
        const Vec2& current = verts[i];
        const Vec2& next = verts[(i + 1) % count];
        const Vec2 e1 = perpendicular(current - previous).getNormalized();
        const Vec2 e2 = perpendicular(next - current).getNormalized();
        // Along the bisector, scaled so that each adjacent edge moves by exactly one unit.
        const double scale = 1.0 / (static_cast<double>(dot(e1, e2)) + 1.0);
        extrusions[static_cast<size_t>(i)] = Extrusion{(e1 + e2) * static_cast<float>(scale), e2};
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const int vertexCount = 9 * count - 6;
    ensureCapacity(vertexCount);
    if (_bufferCount + vertexCount > _bufferCapacity) {
        return;  // no room could be made
    }

    auto* triangles = reinterpret_cast<V2F_C4B_T2F_Triangle*>(_buffer + _bufferCount);
    V2F_C4B_T2F_Triangle* cursor = triangles;
    const Color4B fill(fillColor);
    const Color4B border(borderColor);
    const Vec2 inside(0.0f, 0.0f);

    // The fill: a fan from the first vertex, pulled in by half a unit when the antialiased band
    // straddles the outline, so the band alone covers the edge.
    const float inset = outline ? 0.0f : 0.5f;
    for (int i = 0; i < count - 2; ++i) {
        const Vec2 a = verts[0] - extrusions[0].offset * inset;
        const Vec2 b = verts[i + 1] - extrusions[static_cast<size_t>(i + 1)].offset * inset;
        const Vec2 c = verts[i + 2] - extrusions[static_cast<size_t>(i + 2)].offset * inset;
        *cursor++ = V2F_C4B_T2F_Triangle{vertex(a, fill, inside), vertex(b, fill, inside), vertex(c, fill, inside)};
    }

    // The edges: two triangles each, a band across the outline.
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const Vec2& vi = verts[i];
        const Vec2& vj = verts[j];
        const Vec2& offsetI = extrusions[static_cast<size_t>(i)].offset;
        const Vec2& offsetJ = extrusions[static_cast<size_t>(j)].offset;
        const Vec2& m = extrusions[static_cast<size_t>(i)].normal;
        if (outline) {
            const Vec2 innerI = vi - offsetI * borderWidth;
            const Vec2 innerJ = vj - offsetJ * borderWidth;
            const Vec2 outerI = vi + offsetI * borderWidth;
            const Vec2 outerJ = vj + offsetJ * borderWidth;
            *cursor++ = V2F_C4B_T2F_Triangle{vertex(innerI, border, -m), vertex(innerJ, border, -m),
                                             vertex(outerJ, border, m)};
            *cursor++ = V2F_C4B_T2F_Triangle{vertex(innerI, border, -m), vertex(outerI, border, m),
                                             vertex(outerJ, border, m)};
        } else {
            const Vec2 innerI = vi - offsetI * 0.5f;
            const Vec2 innerJ = vj - offsetJ * 0.5f;
            const Vec2 outerI = vi + offsetI * 0.5f;
            const Vec2 outerJ = vj + offsetJ * 0.5f;
            *cursor++ = V2F_C4B_T2F_Triangle{vertex(innerI, fill, inside), vertex(innerJ, fill, inside),
                                             vertex(outerJ, fill, m)};
            *cursor++ = V2F_C4B_T2F_Triangle{vertex(innerI, fill, inside), vertex(outerI, fill, m),
                                             vertex(outerJ, fill, m)};
        }
    }

    _bufferCount += vertexCount;
    _dirty = true;
}

void DrawNode::clear() {
    _bufferCount = 0;
    _dirty = true;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.init(_globalZOrder);
    renderer->addCommand(&_customCommand, this);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    if (program == nullptr || _vbo == 0) {
        return;
    }
    if (_glContextSerial != GL::contextSerial()) {
        // Made in another context: its names mean nothing here and are forgotten, not deleted.
        _vao = 0;
        _vbo = 0;
        setupGLObjects();
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    if (_dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity, _buffer,
                     GL_STREAM_DRAW);
        _dirty = false;
    }
    if (_usesVAO) {
        GL::bindVAO(_vao);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR |
                                (1u << _texCoordLocation));
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        setVertexPointers();
    }

    glDrawArrays(GL_TRIANGLES, 0, _bufferCount);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Later client-memory pointers must not land in this node's vertex array object.
    if (_usesVAO) {
        GL::bindVAO(0);
    }

    Renderer* renderer = SceneContext::get()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_bufferCount);
}

}  // namespace tovik
