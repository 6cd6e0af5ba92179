// The quad array's editing rules, and drawing through a batch command on a real GL context.
#include "tovik/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "renderer/GLEnvironment.h"
#include "tovik/base/Log.h"
#include "tovik/math/BlendFunc.h"
#include "tovik/math/Mat4.h"
#include "tovik/renderer/BatchCommand.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramCache.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {
namespace {

using testing::GLTestContext;
using testing::glContext;

// Each test quad is a 1 by 1 white square whose left edge is at x, so a quad can be recognised
// afterwards by its bl.vertices.x, which the assertions below read back as 1, 2, 9 and so on.
V3F_C4B_T2F_Quad marked(float x) { return GLTestContext::makeQuad(x, 0, 1, 1, Color4B(255, 255, 255, 255)); }

// The address of a quad that lives until the end of the full expression.
const V3F_C4B_T2F_Quad* at(const V3F_C4B_T2F_Quad& quad) { return &quad; }

// Compares every byte, padding included, against a value-initialised quad that is built once; a
// quad the atlas zero-fills therefore passes, and any written field fails.
bool isZero(const V3F_C4B_T2F_Quad& quad) {
    static const V3F_C4B_T2F_Quad zero{};
    return std::memcmp(&quad, &zero, sizeof(quad)) == 0;
}

// The atlas is created here but not initialised, so each test can choose its own capacity through
// initWithTexture.
class TextureAtlasTest : public ::testing::Test {
protected:
    // The shared GL context has to exist before initWithData, because the texture is uploaded at
    // that point.
    void SetUp() override {
        glContext();
        const unsigned char white[4] = {255, 255, 255, 255};
        _texture = new Texture2D();
        ASSERT_TRUE(_texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        _atlas = new TextureAtlas();
    }
    // The atlas is released first, which drops its reference on the texture, and the fixture's own
    // reference goes after it.
    void TearDown() override {
        _atlas->release();
        _texture->release();
    }
    Texture2D* _texture = nullptr;
    TextureAtlas* _atlas = nullptr;
};

TEST_F(TextureAtlasTest, EditingQuads) {
    ASSERT_TRUE(_atlas->initWithTexture(_texture, 10));
    // The count of 2 is the fixture's reference from new plus the one the atlas takes.
    EXPECT_EQ(_texture->getReferenceCount(), 2u) << "the atlas retains its texture";
    EXPECT_EQ(_atlas->getCapacity(), 10);
    // Quad n uses the six indices 4n, 4n+1, 4n+2, 4n+3, 4n+2, 4n+1, which make two triangles over
    // its four vertices. Quad 1 therefore starts at offset 6 and holds 4, 5, 6, 7, 6, 5.
    const GLushort second[6] = {4, 5, 6, 7, 6, 5};
    EXPECT_EQ(std::memcmp(_atlas->getIndices() + 6, second, sizeof(second)), 0);

    // Writing index 5 into an empty atlas raises the total to index + 1, which is 6.
    _atlas->updateQuad(at(marked(5)), 5);
    EXPECT_EQ(_atlas->getTotalQuads(), 6);

    _atlas->removeAllQuads();
    _atlas->insertQuad(at(marked(1)), 0);  // A
    _atlas->insertQuad(at(marked(2)), 1);  // B
    // An insert shifts the quads at and after the index one place to the right, so the order
    // becomes 9, 1, 2.
    _atlas->insertQuad(at(marked(9)), 0);
    EXPECT_EQ(_atlas->getTotalQuads(), 3);
    EXPECT_EQ(_atlas->getQuads()[0].bl.vertices.x, 9);
    EXPECT_EQ(_atlas->getQuads()[1].bl.vertices.x, 1);
    EXPECT_EQ(_atlas->getQuads()[2].bl.vertices.x, 2);

    // A removal shifts the later quads one place to the left, so 1 and 2 close up to indices 0 and
    // 1.
    _atlas->removeQuadAtIndex(0);
    EXPECT_EQ(_atlas->getTotalQuads(), 2);
    EXPECT_EQ(_atlas->getQuads()[0].bl.vertices.x, 1);
    // Only the count grows, from 2 + 3 to 5; none of the quad contents are written.
    _atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(_atlas->getTotalQuads(), 5);
    EXPECT_EQ(_atlas->getDescription(), "<TextureAtlas | totalQuads = 5>");
}

TEST_F(TextureAtlasTest, ResizingKeepsQuadsAndZeroesNewOnes) {
    ASSERT_TRUE(_atlas->initWithTexture(_texture, 29));
    for (int i = 0; i < 29; ++i) _atlas->updateQuad(at(marked(float(i + 1))), i);
    ASSERT_TRUE(_atlas->resizeCapacity(40));
    EXPECT_EQ(_atlas->getCapacity(), 40);
    EXPECT_EQ(_atlas->getTotalQuads(), 29);
    for (int i = 0; i < 29; ++i) EXPECT_EQ(_atlas->getQuads()[i].bl.vertices.x, float(i + 1));
    // The 11 quads that the resize adds, indices 29 to 39, must be all zero bytes.
    for (int i = 29; i < 40; ++i) EXPECT_TRUE(isZero(_atlas->getQuads()[i])) << "quad " << i;
    // The last index block belongs to quad 39, whose base is 4 × 39 = 156, and it sits at offset
    // 39 × 6.
    const GLushort last[6] = {156, 157, 158, 159, 158, 157};
    EXPECT_EQ(std::memcmp(_atlas->getIndices() + 39 * 6, last, sizeof(last)), 0);

    _atlas->removeAllQuads();
    // A total of 8 against a new capacity of 5 shows that shrinking clamps the total down to the
    // capacity.
    _atlas->increaseTotalQuadsWith(8);
    ASSERT_TRUE(_atlas->resizeCapacity(5));
    EXPECT_EQ(_atlas->getTotalQuads(), 5);
    EXPECT_TRUE(_atlas->resizeCapacity(5));
    // 16384 quads use vertex indices up to 4 × 16384 − 1 = 65535, the largest GLushort. 16385
    // quads would need index 65539, so the resize is refused.
    EXPECT_FALSE(_atlas->resizeCapacity(16385)) << "16-bit indices reach 16384 quads";
}

TEST_F(TextureAtlasTest, DrawsThroughABatchCommandAndUploadsOnlyWhenDirty) {
    GLTestContext& context = glContext();
    ASSERT_TRUE(_atlas->initWithTexture(_texture, 4));
    _atlas->updateQuad(at(GLTestContext::makeQuad(2, 2, 10, 10, Color4B(255, 0, 0, 255))), 0);
    _atlas->updateQuad(at(GLTestContext::makeQuad(30, 30, 10, 10, Color4B(0, 0, 255, 255))), 1);
    EXPECT_TRUE(_atlas->isDirty());

    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    BatchCommand command;
    // The command takes its texture id from the atlas's texture, which is what the next line
    // checks.
    command.init(0, program, BlendFunc::ALPHA_PREMULTIPLIED, _atlas, Mat4::IDENTITY);
    EXPECT_EQ(command.getTextureID(), _texture->getName());

    context.beginFrame();
    context.renderer()->addCommand(&command);
    context.renderFrame();
    // Rendering uploads the dirty quads and clears the flag.
    EXPECT_FALSE(_atlas->isDirty());
    EXPECT_EQ(context.renderer()->getDrawnBatches(), 1) << "the frame's count: each render starts from 0";
    // The red quad covers 2 to 12 and the blue one covers 30 to 40. The point (20, 20) lies in
    // neither, so it keeps the opaque black clear colour.
    EXPECT_EQ(context.pixel(6, 6), Color4B(255, 0, 0, 255));
    EXPECT_EQ(context.pixel(35, 35), Color4B(0, 0, 255, 255));
    EXPECT_EQ(context.pixel(20, 20), Color4B(0, 0, 0, 255));

    // Changing a quad behind the atlas's back is not uploaded; getQuads marks it dirty again.
    _atlas->getQuads();
    EXPECT_TRUE(_atlas->isDirty());
    V3F_C4B_T2F_Quad* quads = _atlas->getQuads();
    // The write goes through the returned pointer. Because getQuads set the dirty flag, the next
    // render uploads it.
    quads[0] = GLTestContext::makeQuad(2, 2, 10, 10, Color4B(0, 255, 0, 255));
    context.beginFrame();
    context.renderer()->addCommand(&command);
    context.renderFrame();
    EXPECT_EQ(context.pixel(6, 6), Color4B(0, 255, 0, 255));
}

// Counts past the quads the atlas holds are clamped or refused, each with a log line: nothing is
// read or written outside the arrays (seen under AddressSanitizer), and no count overflows (seen
// under UndefinedBehaviorSanitizer).
TEST_F(TextureAtlasTest, CountsPastItsQuadsAreClampedOrRefused) {
    // The hook lambda captures nothing, so it reaches the log text through this function-local
    // static.
    static std::string logged;
    setLogConsoleHook([](const char* message) { logged += message; });
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* name;
        // Acts on an atlas of capacity 4 holding two quads, drawn once.
        void (*act)(TextureAtlas* atlas);
        int64_t totalAfter;
        const char* logs;
    };
    // Each case checks three things: the total the act leaves, that the batch counter does not
    // change, and a word its log line must contain.
    const Case cases[] = {
        {"increaseTotalQuadsWith past the capacity, then the first quad removed",
         [](TextureAtlas* atlas) {
             // 2 + 10 is clamped to the capacity of 4, and the removal then leaves 3.
             atlas->increaseTotalQuadsWith(10);
             EXPECT_EQ(atlas->getTotalQuads(), 4);
             atlas->removeQuadAtIndex(0);
         },
         3, "clamps"},
        {"increaseTotalQuadsWith the largest count",
         [](TextureAtlas* atlas) { atlas->increaseTotalQuadsWith(kMax); }, 4, "clamps"},
        {"increaseTotalQuadsWith the most negative count",
         [](TextureAtlas* atlas) { atlas->increaseTotalQuadsWith(kMin); }, 0, "clamps"},
        {"drawNumberOfQuads of the largest count", [](TextureAtlas* atlas) { atlas->drawNumberOfQuads(kMax, 1); }, 2,
         "refuses to draw"},
        {"drawNumberOfQuads from the largest start", [](TextureAtlas* atlas) { atlas->drawNumberOfQuads(1, kMax); },
         2, "refuses to draw"},
        {"drawNumberOfQuads past the capacity", [](TextureAtlas* atlas) { atlas->drawNumberOfQuads(2, 3); }, 2,
         "refuses to draw"},
        {"drawNumberOfQuads of a negative count", [](TextureAtlas* atlas) { atlas->drawNumberOfQuads(-1, 0); }, 2,
         "refuses to draw"},
        {"drawNumberOfQuads from a negative start", [](TextureAtlas* atlas) { atlas->drawNumberOfQuads(1, kMin); }, 2,
         "refuses to draw"},
    };
    GLTestContext& context = glContext();
    // Every case gets a fresh atlas, so nothing one case clamps carries into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureAtlas* atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(_texture, 4));
        atlas->updateQuad(at(marked(1)), 0);
        atlas->updateQuad(at(marked(2)), 1);
        atlas->drawQuads();
        // The log is cleared after the setup draw, so only what the act logs is searched.
        logged.clear();
        const int64_t batchesBefore = context.renderer()->getDrawnBatches();
        c.act(atlas);
        EXPECT_EQ(atlas->getTotalQuads(), c.totalAfter);
        EXPECT_EQ(context.renderer()->getDrawnBatches(), batchesBefore) << "nothing drawn";
        EXPECT_NE(logged.find(c.logs), std::string::npos) << logged;
        // Drawing again with whatever total the act left makes any read past the arrays show up
        // under the sanitizers.
        atlas->drawQuads();
        atlas->release();
    }
    // The hook is removed so that later tests do not keep appending to the static string.
    setLogConsoleHook(nullptr);
}

}  // namespace
}  // namespace tovik
