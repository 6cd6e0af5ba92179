/*
 * Tests DrawPrimitives' immediate drawing calls. Each call runs inside a CustomCommand, so it
 * happens during the renderer's pass. Results are checked by reading pixels back and by the
 * renderer's batch and vertex counts. SetUp resets the Director's modelview matrix to identity
 * because these calls follow it. The second test moves the matrix and restores identity at its
 * end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DrawTestContext.h"
#include "tovik/2d/DrawPrimitives.h"
#include "tovik/director/Director.h"
#include "tovik/renderer/CustomCommand.h"

namespace tovik {
namespace {

using testing::GLTestContext;

constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

class DrawPrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        _context = testing::drawContext(&error);
        ASSERT_NE(_context, nullptr) << "no OpenGL ES 2.0 context: " << error;
        // The modelview stack belongs to the Director singleton and would otherwise carry a
        // translation from an earlier test.
        Director::getInstance()->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }

    // One frame whose only command runs `body` inside the renderer's pass.
    void renderFrame(const std::function<void()>& body) {
        // The command lives on the stack; that is enough because the frame is rendered before
        // renderFrame returns.
        CustomCommand command;
        command.init(0);
        command.func = body;
        _context->beginFrame();
        _context->renderer()->addCommand(&command);
        _context->renderFrame();
    }

    GLTestContext* _context = nullptr;
};

// Corners (5, 5) and (15, 25) fill pixels 5..14 by 5..24, so column 15 and row 25 must stay black.
// One quad is one batch of 4 vertices.
TEST_F(DrawPrimitivesTest, SolidRectFillsBetweenItsCornersAndCountsOneBatch) {
    renderFrame([] { DrawPrimitives::drawSolidRect(Vec2(5, 5), Vec2(15, 25), Color4F::GREEN); });
    EXPECT_EQ(_context->pixel(5, 5), kGreen);
    EXPECT_EQ(_context->pixel(14, 24), kGreen);
    EXPECT_EQ(_context->pixel(15, 10), kBlack);
    EXPECT_EQ(_context->pixel(10, 25), kBlack);
    EXPECT_EQ(_context->renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(_context->renderer()->getDrawnVertices(), 4);
}

TEST_F(DrawPrimitivesTest, SolidPolyFollowsTheModelViewMatrixAndDrawsAgainAfterFree) {
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(20, 0), Vec2(0, 20)};
    Mat4 moved = Mat4::IDENTITY;
    // The triangle lands at (30, 30); (48, 48) is (18, 18) in its own space, and 18 + 18 > 20 puts
    // it beyond the hypotenuse.
    moved.translate(30, 30, 0);
    Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, moved);
    renderFrame([&] { DrawPrimitives::drawSolidPoly(triangle, 3, Color4F(0, 1, 0, 1)); });
    EXPECT_EQ(_context->pixel(32, 32), kGreen);
    EXPECT_EQ(_context->pixel(48, 48), kBlack);  // across the hypotenuse
    EXPECT_EQ(_context->pixel(2, 2), kBlack);

    // After free the program is looked up again on the next call.
    DrawPrimitives::free();
    renderFrame([&] { DrawPrimitives::drawSolidPoly(triangle, 3, Color4F::GREEN); });
    EXPECT_EQ(_context->pixel(32, 32), kGreen);

    // Nothing to draw is no draw call.
    renderFrame([&] {
        DrawPrimitives::drawSolidPoly(nullptr, 3, Color4F::GREEN);
        DrawPrimitives::drawSolidPoly(triangle, 0, Color4F::GREEN);
    });
    // A null pointer or a count of zero must issue no draw, so the frame has no batches.
    EXPECT_EQ(_context->renderer()->getDrawnBatches(), 0);
    EXPECT_EQ(_context->pixel(32, 32), kBlack);
    // Restores the identity matrix so later tests are not shifted.
    Director::getInstance()->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

}  // namespace
}  // namespace tovik
