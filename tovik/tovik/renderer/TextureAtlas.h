#pragma once
// An array of quads that all use one texture, with its index array and GL buffers, so that a
// whole set of quads (the sprites of a batch node, the letters of a label, the tiles of an atlas
// node) draws with one call. Owners edit the quads in place and the atlas is marked dirty; the
// next draw uploads the vertex data. A batch command draws an atlas through drawQuads.
//
// The atlas retains its texture and owns its arrays and GL objects; it is made with the GL
// context current, and holds at most 16384 quads (16-bit indices). Drawn on another context than
// the one that made them, it makes its buffers again there.

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/math/VertexTypes.h"

namespace tovik {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // Indices are 16-bit: 65536 vertices, four per quad.
    static constexpr int64_t MAX_QUADS = 16384;

    TextureAtlas() = default;
    ~TextureAtlas() override;

    // "<TextureAtlas | totalQuads = %d>"
    std::string getDescription() const;

    // Zeroed arrays for `capacity` quads and the GL buffers; false when an array cannot be had.
    bool initWithTexture(Texture2D* texture, int64_t capacity);

    int64_t getTotalQuads() const { return _totalQuads; }
    int64_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // The quads, for the caller to change: the atlas counts as dirty afterwards.
    V3F_C4B_T2F_Quad* getQuads() {
        _dirty = true;
        return _quads;
    }
    const GLushort* getIndices() const { return _indices; }
    bool isDirty() const { return _dirty; }

    // Writes the quad at `index` (below the capacity); the total grows to cover it.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, int64_t index);
    // Moves the quads from `index` up by one and writes the quad there; the caller keeps the
    // total below the capacity.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index);
    void removeQuadAtIndex(int64_t index);
    // The total becomes 0; the quads stay as they are.
    void removeAllQuads() { _totalQuads = 0; }
    // Adds `amount` (which may be negative) to the total, clamped with a log line to between 0
    // and the capacity.
    void increaseTotalQuadsWith(int64_t amount);
    // Keeps the first quads (zeroing the new ones) and rebuilds the buffers; false, with an empty
    // atlas of capacity 0, when the arrays cannot be had.
    bool resizeCapacity(int64_t newCapacity);

    // Draws every quad in use.
    void drawQuads() { drawNumberOfQuads(_totalQuads, 0); }
    // Draws `count` quads from `start`, uploading the vertex data first when dirty; nothing for a
    // count of 0, and nothing, with a log line, for quads outside the capacity.
    void drawNumberOfQuads(int64_t count, int64_t start);

private:
    void setupIndices();
    // Makes the buffers (and the VAO where shareable) in the current context.
    void setupGLObjects();
    // After a change of GL context: forgets the old names without deleting them and makes the
    // buffers again here, with the quads uploaded at the next draw.
    void remakeGLObjectsFromOtherContext();
    void setupVBOandVAO();
    void setupVBO();
    void mapBuffers();
    void freeArrays();

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    int64_t _totalQuads = 0;
    int64_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    // Decided once when the atlas is made: whether the GL offers shareable vertex array objects.
    bool _usesVAO = false;
    // The context the buffers were made in (GL::contextSerial).
    uint64_t _glContextSerial = 0;
};

}  // namespace tovik
