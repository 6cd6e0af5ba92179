/*
 * Tests the ordering of a render queue, how group commands take and give back queue ids, and how
 * quad commands derive their material ids. A queue sorts its commands into negative, zero and
 * positive orders. Group commands draw their queue ids from the shared renderer, so ids freed by
 * one group are handed to the next. Quad commands hash the program, texture and blend into a
 * material id, and either copy the model-view matrix or read it in place.
 */
#include <gtest/gtest.h>

#include <xxhash.h>

#include <memory>
#include <vector>

#include "renderer/GLEnvironment.h"
#include "tovik/renderer/CustomCommand.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GroupCommand.h"
#include "tovik/renderer/QuadCommand.h"
#include "tovik/renderer/RenderQueue.h"

namespace tovik {
namespace {

TEST(RenderQueueTest, NegativeSortedThenZeroInRecordingOrderThenPositiveSorted) {
    // Indices 5 (-3) and 0 (-1) come first, then 1 and 2 (both 0) in the order they were added,
    // then 4 (1) and 3 (2).
    const float orders[] = {-1, 0, 0, 2, 1, -3};
    std::vector<CustomCommand> commands(6);
    RenderQueue queue;
    for (size_t i = 0; i < commands.size(); ++i) {
        commands[i].init(orders[i]);
        queue.push_back(&commands[i]);
    }
    queue.sort();
    ASSERT_EQ(queue.size(), 6u);
    const RenderCommand* expected[] = {&commands[5], &commands[0], &commands[1], &commands[2], &commands[4],
                                       &commands[3]};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(queue[i], expected[i]) << i;
    // Indexing one past the last command gives null instead of reading out of range.
    EXPECT_EQ(queue[6], nullptr);

    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    // After clear, even index 0 gives null.
    EXPECT_EQ(queue[0], nullptr);
}

TEST(RenderQueueTest, FreedGroupIdsAreReusedInsteadOfGrowingTheQueueList) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    auto first = std::make_unique<GroupCommand>();
    auto second = std::make_unique<GroupCommand>();
    // Each group command takes a queue id from the renderer when it is made.
    EXPECT_GT(first->getRenderQueueID(), 0) << "queue 0 is the main queue, never handed out";
    EXPECT_NE(first->getRenderQueueID(), second->getRenderQueueID());
    const size_t queues = renderer->getRenderQueueCount();

    const int freed = second->getRenderQueueID();
    // Destroying the group gives its id back to the renderer's free ids.
    second.reset();
    GroupCommand third;
    // The new group takes the freed id, so the renderer's count of queues stays the same.
    EXPECT_EQ(third.getRenderQueueID(), freed);
    EXPECT_EQ(renderer->getRenderQueueCount(), queues);

    // Re-initialising frees the current id and takes a free one again, which is the same id here.
    third.init(0);  // gives its id back and takes a free one again
    EXPECT_EQ(third.getRenderQueueID(), freed);
    EXPECT_EQ(renderer->getRenderQueueCount(), queues);
}

TEST(QuadCommandTest, MaterialIdHashesProgramTextureAndBlend) {
    GLProgramState* plain = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* withUniform =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    V3F_C4B_T2F_Quad quad{};

    QuadCommand a, b, c, d;
    // a and b differ only in order, c only in texture (8 against 7), d only in blend.
    a.init(0, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    b.init(5, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    c.init(0, 8, plain, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    d.init(0, 7, plain, BlendFunc::ADDITIVE, &quad, 1, Mat4::IDENTITY);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID()) << "the order is no part of the material";
    EXPECT_NE(a.getMaterialID(), c.getMaterialID());
    EXPECT_NE(a.getMaterialID(), d.getMaterialID());

    // The key: program name, texture, blend source and destination as little-endian words.
    const uint32_t program = plain->getGLProgram()->getProgram();
    // Sixteen bytes: the program name's four bytes low first, the texture 7 as 7, 0, 0, 0, then
    // the blend words.
    const unsigned char key[16] = {
        static_cast<unsigned char>(program), static_cast<unsigned char>(program >> 8),
        static_cast<unsigned char>(program >> 16), static_cast<unsigned char>(program >> 24),
        7, 0, 0, 0, 1, 0, 0, 0, 0x03, 0x03, 0, 0};
    // The material id is XXH32 with seed 0 over exactly this key.
    EXPECT_EQ(a.getMaterialID(), XXH32(key, sizeof(key), 0));

    QuadCommand e;
    e.init(0, 7, withUniform, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    // Material 0 marks a command that is never merged with others, because its user uniforms may
    // differ.
    EXPECT_EQ(e.getMaterialID(), 0u) << "a state with user uniforms is never batched";
}

// init keeps a copy of the matrix, initWithMatrixInPlace reads the caller's: a later change of
// the caller's matrix shows only through the second, and the next init copies again.
TEST(QuadCommandTest, MatrixCopiedByInitAndReadInPlaceByItsInPlaceVariant) {
    GLProgramState* plain = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    V3F_C4B_T2F_Quad quad{};
    Mat4 matrix = Mat4::IDENTITY;
    matrix.translate(3, 4, 0);

    QuadCommand copied;
    copied.init(0, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, matrix);
    QuadCommand inPlace;
    inPlace.initWithMatrixInPlace(0, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, &matrix);
    // The in-place variant keeps the caller's matrix itself, and its material id matches the
    // copying init.
    EXPECT_EQ(&inPlace.getModelView(), &matrix);
    EXPECT_EQ(inPlace.getMaterialID(), copied.getMaterialID());

    const Mat4 before = matrix;
    // Translating again moves m[12] from 3 to 13; only the in-place command sees it.
    matrix.translate(10, 0, 0);
    EXPECT_EQ(copied.getModelView().m[12], 3);
    EXPECT_EQ(inPlace.getModelView().m[12], 13);

    // init copies `before` again, so resetting the caller's matrix afterwards leaves m[12] at 3.
    inPlace.init(0, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, before);
    matrix = Mat4::IDENTITY;
    EXPECT_NE(&inPlace.getModelView(), &matrix);
    EXPECT_EQ(inPlace.getModelView().m[12], 3) << "init copies again";
}

}  // namespace
}  // namespace tovik
