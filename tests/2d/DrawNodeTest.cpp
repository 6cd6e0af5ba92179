/*
 * Tests DrawNode's polygon geometry and the pixels it renders. It checks vertex counts, buffer
 * growth, per-vertex positions, colours and texture coordinates, then reads back pixels after a
 * real frame. Each test gets a fresh autoreleased DrawNode and the shared GL context from
 * drawContext. renderFrame begins a frame, visits the node with an identity parent transform and
 * renders it, after which pixel reads colours back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawTestContext.h"
#include "tovik/2d/DrawNode.h"
#include "tovik/base/PoolManager.h"

namespace tovik {
namespace {

using testing::GLTestContext;

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

// Compares all four channels within tolerance and labels any failure with where.
void expectPixel(const Color4B& actual, const Color4B& expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

// The square between (x, y) and (x + size, y + size), clockwise from its bottom-left corner.
std::vector<Vec2> clockwiseSquare(float x, float y, float size) {
    // Goes up the left edge first, so the first edge is the left one, whose outward normal is (-1,
    // 0).
    return {Vec2(x, y), Vec2(x, y + size), Vec2(x + size, y + size), Vec2(x + size, y)};
}

std::vector<Vec2> counterClockwiseSquare(float x, float y, float size) {
    return {Vec2(x, y), Vec2(x + size, y), Vec2(x + size, y + size), Vec2(x, y + size)};
}

class DrawNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        _context = testing::drawContext(&error);
        // Without a context the test fails here with the reason drawContext gives.
        ASSERT_NE(_context, nullptr) << "no OpenGL ES 2.0 context: " << error;
        _node = DrawNode::create();
        ASSERT_NE(_node, nullptr);
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    void drawSquare(const std::vector<Vec2>& square, const Color4F& fill, float borderWidth = 0,
                    const Color4F& border = Color4F(0, 0, 0, 0)) {
        _node->drawPolygon(square.data(), static_cast<int>(square.size()), fill, borderWidth, border);
    }

    // One frame of the tree below `root`, read back.
    void renderFrame(Node* root) {
        _context->beginFrame();
        // Identity parent transform and no flags, so the node's own position alone places it.
        root->visit(_context->renderer(), Mat4::IDENTITY, 0);
        _context->renderFrame();
    }

    Color4B pixel(int x, int y) const { return _context->pixel(x, y); }

    GLTestContext* _context = nullptr;
    DrawNode* _node = nullptr;
};

// n corners give 3(n - 2) fill vertices plus six per edge: 9n - 6, so a triangle gives 3 + 18 = 21
// and a square gives 6 + 24 = 30.
TEST_F(DrawNodeTest, PolygonsAddNineVerticesPerCornerLessSix) {
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(5, 10), Vec2(10, 0)};
    _node->drawPolygon(triangle, 3, Color4F::RED, 0, Color4F::GREEN);
    EXPECT_EQ(_node->getBufferCount(), 21);  // one fill triangle and six edge triangles

    drawSquare(clockwiseSquare(0, 0, 10), Color4F::RED);
    EXPECT_EQ(_node->getBufferCount(), 21 + 30);
    // A border only widens and recolours the edge triangles, so the square still adds 30.
    drawSquare(clockwiseSquare(0, 0, 10), Color4F::RED, 2, Color4F::GREEN);  // a border adds none
    EXPECT_EQ(_node->getBufferCount(), 21 + 30 + 30);

    // Too few points, or none, draw nothing.
    _node->drawPolygon(triangle, 2, Color4F::RED, 0, Color4F::GREEN);
    _node->drawPolygon(nullptr, 3, Color4F::RED, 0, Color4F::GREEN);
    // 21 + 30 + 30, unchanged by the two rejected calls.
    EXPECT_EQ(_node->getBufferCount(), 81);
}

TEST_F(DrawNodeTest, CapacityDoublesAsSquaresAccumulateAndSurvivesClear) {
    // The expected list below starts at 512, so this capacity is expected to be 512.
    EXPECT_EQ(_node->getBufferCapacity(), DrawNode::kInitialCapacity);
    std::vector<int> capacities{_node->getBufferCapacity()};
    const std::vector<Vec2> square = clockwiseSquare(0, 0, 10);
    // 60 squares make 1800 vertices, more than 1024, so capacity is expected to double from 512 to
    // 1024 and then to 2048; only changes are recorded.
    for (int i = 0; i < 60; ++i) {
        drawSquare(square, Color4F::RED);
        if (_node->getBufferCapacity() != capacities.back()) {
            capacities.push_back(_node->getBufferCapacity());
        }
    }
    EXPECT_EQ(_node->getBufferCount(), 1800);
    EXPECT_EQ(capacities, (std::vector<int>{512, 1024, 2048}));

    _node->clear();
    EXPECT_EQ(_node->getBufferCount(), 0);
    drawSquare(square, Color4F::BLUE);
    EXPECT_EQ(_node->getBufferCount(), 30);
    // clear resets the count but keeps the grown buffer.
    EXPECT_EQ(_node->getBufferCapacity(), 2048);
    EXPECT_EQ(Color4B(_node->getBuffer()[0].colors), kBlue);  // written over the old vertices
}

// The triangles of a clockwise square: the fill fan first, then two per edge.
TEST_F(DrawNodeTest, SquareVerticesCarryInsetsAndEdgeNormals) {
    // Without a border the fill is inset by half a pixel, and the edge runs from there to half a
    // pixel outside (10.5 to 9.5). With width 2 the fill keeps the outline, and the band runs from
    // 12 to 8. In both cases the outer texture coordinate is the normal (-1, 0); the inner one is
    // (0, 0) or (1, 0).
    struct Case {
        const char* name;
        float borderWidth;
        Color4F borderColor;
        // The first fill triangle and the first edge's first triangle (left edge, normal (-1, 0)).
        Vec2 fill[3];
        Vec2 edge[3];
        Vec2 edgeTexCoords[3];
        Color4B edgeColor;
    };
    const Case cases[] = {
        {"antialiased band", 0, Color4F(0, 0, 0, 0),
         {Vec2(10.5f, 10.5f), Vec2(10.5f, 29.5f), Vec2(29.5f, 29.5f)},
         {Vec2(10.5f, 10.5f), Vec2(10.5f, 29.5f), Vec2(9.5f, 30.5f)},
         {Vec2(0, 0), Vec2(0, 0), Vec2(-1, 0)},
         kRed},
        {"border", 2, Color4F::GREEN,
         {Vec2(10, 10), Vec2(10, 30), Vec2(30, 30)},
         {Vec2(12, 12), Vec2(12, 28), Vec2(8, 32)},
         {Vec2(1, 0), Vec2(1, 0), Vec2(-1, 0)},
         kGreen},
    };
    for (const Case& c : cases) {
        _node->clear();
        drawSquare(clockwiseSquare(10, 10, 20), Color4F::RED, c.borderWidth, c.borderColor);
        const V2F_C4B_T2F* vertices = _node->getBuffer();
        for (int k = 0; k < 3; ++k) {
            // The first fan triangle uses corners 0, 1 and 2 of the square, all with the fill
            // colour and zero texture coordinates.
            const V2F_C4B_T2F& fill = vertices[k];
            EXPECT_FLOAT_EQ(fill.vertices.x, c.fill[k].x) << c.name << " fill " << k;
            EXPECT_FLOAT_EQ(fill.vertices.y, c.fill[k].y) << c.name << " fill " << k;
            EXPECT_EQ(fill.colors, kRed) << c.name;
            EXPECT_EQ(fill.texCoords.u, 0.0f) << c.name;
            EXPECT_EQ(fill.texCoords.v, 0.0f) << c.name;

            const V2F_C4B_T2F& edge = vertices[6 + k];  // after the two fill triangles
            EXPECT_NEAR(edge.vertices.x, c.edge[k].x, 1e-5) << c.name << " edge " << k;
            EXPECT_NEAR(edge.vertices.y, c.edge[k].y, 1e-5) << c.name << " edge " << k;
            EXPECT_NEAR(edge.texCoords.u, c.edgeTexCoords[k].x, 1e-6) << c.name << " edge " << k;
            EXPECT_NEAR(edge.texCoords.v, c.edgeTexCoords[k].y, 1e-6) << c.name << " edge " << k;
            EXPECT_EQ(edge.colors, c.edgeColor) << c.name;
        }
    }
}

// Both windings must fill the same pixels, shifted by the node's position (20, 5).
TEST_F(DrawNodeTest, FillShowsItsColourWhereTheNodeIsPlacedInEitherWinding) {
    const std::vector<Vec2> squares[] = {clockwiseSquare(10, 10, 20), counterClockwiseSquare(10, 10, 20)};
    for (const std::vector<Vec2>& square : squares) {
        _node->clear();
        drawSquare(square, Color4F::RED);
        _node->setPosition(20, 5);  // the square covers x 30..50, y 15..35
        renderFrame(_node);

        expectPixel(pixel(40, 25), kRed, 0, "centre");
        expectPixel(pixel(30, 15), kRed, 0, "bottom-left corner pixel");
        expectPixel(pixel(49, 34), kRed, 0, "top-right corner pixel");
        // Pixels 28, 51 and 36 lie beyond the half-pixel antialiasing band, so they must be
        // exactly black.
        expectPixel(pixel(28, 25), kBlack, 0, "left of it");
        expectPixel(pixel(51, 25), kBlack, 0, "right of it");
        expectPixel(pixel(40, 36), kBlack, 0, "above it");
        expectPixel(pixel(20, 20), kBlack, 0, "where it was before the move");
    }
}

// A transparent band shows the red fill at x = 10, which is inside the fill, and black at x = 8,
// which is outside it. Width 0 behaves the same because only the thin antialiasing band remains.
TEST_F(DrawNodeTest, BorderBandIsCentredOnTheOutline) {
    struct Case {
        const char* name;
        float borderWidth;
        Color4F borderColor;
        Color4B atOutline;
        Color4B twoOutside;
    };
    const Case cases[] = {
        {"border of width 2", 2, Color4F::GREEN, kGreen, kGreen},
        {"transparent border", 2, Color4F(0, 1, 0, 0), kRed, kBlack},
        {"border of width 0", 0, Color4F::GREEN, kRed, kBlack},
    };
    for (const Case& c : cases) {
        _node->clear();
        drawSquare(clockwiseSquare(10, 10, 20), Color4F::RED, c.borderWidth, c.borderColor);
        renderFrame(_node);
        // The outline runs along x = 10; a band of width 2 x 2 covers x 8..12.
        expectPixel(pixel(20, 20), kRed, 0, std::string(c.name) + ": inside");
        expectPixel(pixel(10, 20), c.atOutline, 0, std::string(c.name) + ": just inside the outline");
        expectPixel(pixel(8, 20), c.twoOutside, 0, std::string(c.name) + ": two outside");
        // Pixel 13 lies past x = 12, the inner edge of the band, so it shows pure fill.
        expectPixel(pixel(13, 20), kRed, 0, std::string(c.name) + ": beyond the inner half of the band");
        expectPixel(pixel(7, 20), kBlack, 0, std::string(c.name) + ": beyond the band");
    }
}

TEST_F(DrawNodeTest, TranslucentShapesBlendOverWhatIsBelow) {
    drawSquare(clockwiseSquare(10, 10, 20), Color4F::BLUE);
    drawSquare(clockwiseSquare(20, 20, 20), Color4F(1, 0, 0, 0.5f));
    renderFrame(_node);

    // Colours premultiplied by the shader, blended with (ONE, ONE_MINUS_SRC_ALPHA): a byte
    // alpha of 127 leaves 128/255 of what is below.
    expectPixel(pixel(15, 15), kBlue, 0, "blue alone");
    // Alpha 0.5 becomes byte 127, so red contributes 127 and blue keeps 255 * 128 / 255 = 128;
    // alpha is 127 + 128 = 255.
    expectPixel(pixel(25, 25), Color4B(127, 0, 128, 255), 1, "red over blue");
    expectPixel(pixel(35, 35), Color4B(127, 0, 0, 255), 1, "red over the black background");
}

TEST_F(DrawNodeTest, OneDrawCallPerFrameAndChangesReachTheScreen) {
    drawSquare(clockwiseSquare(4, 4, 8), Color4F::RED);
    drawSquare(clockwiseSquare(20, 4, 8), Color4F::RED);
    drawSquare(clockwiseSquare(36, 4, 8), Color4F::RED, 1, Color4F::GREEN);
    renderFrame(_node);
    // Three squares in one DrawNode make one batch of 3 * 30 = 90 vertices, since the border adds
    // none.
    EXPECT_EQ(_context->renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(_context->renderer()->getDrawnVertices(), 90);
    expectPixel(pixel(8, 8), kRed, 0, "first square");

    // An unchanged node draws the same again; a cleared and redrawn one shows only the new shape.
    renderFrame(_node);
    expectPixel(pixel(24, 8), kRed, 0, "second square, second frame");
    _node->clear();
    drawSquare(clockwiseSquare(20, 30, 8), Color4F::GREEN);
    renderFrame(_node);
    expectPixel(pixel(8, 8), kBlack, 0, "cleared square");
    expectPixel(pixel(24, 34), kGreen, 0, "new square");
    // Only the new square's 30 vertices are expected in this frame.
    EXPECT_EQ(_context->renderer()->getDrawnVertices(), 30);
}

}  // namespace
}  // namespace tovik
