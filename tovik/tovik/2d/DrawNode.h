#pragma once
// A node that keeps filled convex polygons, each with an optional border, as coloured triangles
// in a vertex buffer of its own, and draws all of them with one custom render command.
//
// Geometry accumulates across drawPolygon calls until clear(). Each vertex carries, in its
// texture coordinate, the edge normal that the length-texture program uses: (0, 0) inside a
// shape, a unit normal on the edge bands, and everything whose coordinate lies outside the unit
// circle is cut away. The whole buffer is uploaded only when it changed since the last draw.
// The node owns its vertex array in memory and its GL buffer (and vertex array object, where
// the GL shares them); it needs a current GL context from init to destruction.

#include <GLES2/gl2.h>

#include <cstdint>

#include "tovik/2d/Node.h"
#include "tovik/math/BlendFunc.h"
#include "tovik/math/Color4F.h"
#include "tovik/math/VertexTypes.h"
#include "tovik/renderer/CustomCommand.h"

namespace tovik {

class DrawNode : public Node {
public:
    // The vertices a new draw node has room for.
    static constexpr int kInitialCapacity = 512;

    // Null when init fails (no GL program for the node, as without a GL context).
    static DrawNode* create();

    DrawNode() = default;
    ~DrawNode() override;

    // Takes the length-texture program, makes room for kInitialCapacity vertices and builds the
    // GL buffer and its attribute layout. False without the program.
    bool init() override;

    // Makes room for `count` more vertices than are in use; when it grows, the capacity at
    // least doubles.
    void ensureCapacity(int count);

    // Appends a convex polygon given in order (either winding): without a border (width or
    // alpha 0) its edge is a one-point antialiased band centred on the outline; with one, the
    // fill reaches the outline and the border band is 2 x borderWidth wide, centred on it.
    // Fewer than three vertices, or null, draw nothing.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);

    // Forgets every shape; the capacity stays.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    using Node::draw;
    // Records the custom command that calls onDraw.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Issues the GL calls; runs inside the renderer's pass.
    void onDraw(const Mat4& transform, uint32_t flags);

    int getBufferCapacity() const { return _bufferCapacity; }
    int getBufferCount() const { return _bufferCount; }
    const V2F_C4B_T2F* getBuffer() const { return _buffer; }

private:
    // Points the three attributes into the bound vertex buffer.
    void setVertexPointers() const;

    // Makes the vertex buffer (and the VAO where shareable) in the current context; a node drawn
    // on another context than the one that made them makes them again there.
    void setupGLObjects();

    GLuint _vao = 0;
    GLuint _vbo = 0;
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    // What the last draw was given, for the command to hand to onDraw.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    bool _dirty = false;
    // Where the program reads the texture coordinate: its name there is not the one bound to the
    // engine's fixed location, so the linker chose it.
    GLuint _texCoordLocation = 2;
    bool _usesVAO = false;
    // The context the buffer was made in (GL::contextSerial).
    uint64_t _glContextSerial = 0;
};

}  // namespace tovik
