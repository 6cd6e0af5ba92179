#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <utility>
#include <vector>

#include "renderer/GLEnvironment.h"
#include "tovik/base/Configuration.h"
#include "tovik/renderer/BatchCommand.h"
#include "tovik/renderer/CustomCommand.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GroupCommand.h"
#include "tovik/renderer/QuadCommand.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {
namespace {

using testing::GLTestContext;
using testing::glContext;

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

void expectPixel(const Color4B& actual, const Color4B& expected, int tolerance, const char* where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

// Quads drawn with the world-space program (the renderer transforms them on the CPU) over two
// white textures, so that the vertex colour is what shows.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        _renderer = glContext().renderer();
        _state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(_state, nullptr);
        _white = GLTestContext::makeTexture(255, 255, 255, 255);
        _otherWhite = GLTestContext::makeTexture(255, 255, 255, 255);
        glContext().beginFrame();
    }
    void TearDown() override {
        GL::deleteTexture(_white);
        GL::deleteTexture(_otherWhite);
    }

    // Records one quad command for quads[index] with the given material.
    QuadCommand& record(size_t index, float order = 0, GLuint texture = 0,
                        BlendFunc blend = BlendFunc::DISABLE, const Mat4& mv = Mat4::IDENTITY) {
        QuadCommand& command = _commands[index];
        command.init(order, texture != 0 ? texture : _white, _state, blend, &_quads[index], 1, mv);
        _renderer->addCommand(&command);
        return command;
    }

    Renderer* _renderer = nullptr;
    GLProgramState* _state = nullptr;
    GLuint _white = 0;
    GLuint _otherWhite = 0;
    V3F_C4B_T2F_Quad _quads[8];
    QuadCommand _commands[8];
};

TEST_F(RendererTest, QuadShowsItsColourWhereItsMatrixPutsIt) {
    _quads[0] = GLTestContext::makeQuad(0, 0, 16, 8, kRed);
    Mat4 moved = Mat4::IDENTITY;
    moved.translate(20, 30, 0);
    record(0, 0, 0, BlendFunc::DISABLE, moved);
    glContext().renderFrame();

    expectPixel(glContext().pixel(21, 31), kRed, 0, "bottom-left corner, moved");
    expectPixel(glContext().pixel(35, 37), kRed, 0, "top-right corner, moved");
    expectPixel(glContext().pixel(19, 31), kBlack, 0, "left of it");
    expectPixel(glContext().pixel(21, 39), kBlack, 0, "above it");
    expectPixel(glContext().pixel(2, 2), kBlack, 0, "where it stood before its matrix");
    EXPECT_EQ(_renderer->getDrawnBatches(), 1);
    EXPECT_EQ(_renderer->getDrawnVertices(), 6);
}

// Quads already in world space are drawn as they are, with their own colour; the next init of
// the command forgets them and the matrix places the command's quad again.
TEST_F(RendererTest, WorldQuadsGivenWithTheCommandReplaceItsTransform) {
    _quads[0] = GLTestContext::makeQuad(0, 0, 8, 8, kRed);
    Mat4 moved = Mat4::IDENTITY;
    moved.translate(40, 40, 0);
    const V3F_C4B_T2F_Quad world = GLTestContext::makeQuad(10, 10, 8, 8, kGreen);
    record(0, 0, 0, BlendFunc::DISABLE, moved).setWorldQuads(&world);
    glContext().renderFrame();
    expectPixel(glContext().pixel(14, 14), kGreen, 0, "the world quad, in its colour");
    expectPixel(glContext().pixel(44, 44), kBlack, 0, "not where the matrix would put it");
    EXPECT_EQ(_renderer->getDrawnVertices(), 6);

    // A command without quads draws nothing, and takes no world quads to draw either.
    QuadCommand empty;
    empty.init(0, _white, _state, BlendFunc::DISABLE, nullptr, 1, Mat4::IDENTITY);
    empty.setWorldQuads(&world);
    EXPECT_EQ(empty.getWorldQuads(), nullptr);

    glContext().beginFrame();
    EXPECT_EQ(record(0, 0, 0, BlendFunc::DISABLE, moved).getWorldQuads(), nullptr);
    glContext().renderFrame();
    expectPixel(glContext().pixel(44, 44), kRed, 0, "placed by the matrix again");
    expectPixel(glContext().pixel(14, 14), kBlack, 0, "the world quad forgotten");
}

// Commands with one quad already in world space (what sprites record) share calls by material
// like any other, around other commands, and a full array is drawn before the next quad joins.
TEST_F(RendererTest, WorldQuadCommandsBatchByMaterialAndFillTheArray) {
    const int count = Renderer::VBO_SIZE + 1;
    std::vector<V3F_C4B_T2F_Quad> world(count, GLTestContext::makeQuad(0, 0, 1, 1, kRed));
    std::vector<QuadCommand> commands(count);
    auto recordWorld = [&](int i, GLuint texture) {
        commands[i].init(0, texture, _state, BlendFunc::DISABLE, &world[i], 1, Mat4::IDENTITY);
        commands[i].setWorldQuads(&world[i]);
        _renderer->addCommand(&commands[i]);
    };

    // A A B A, a custom command, A: each change of material or a command between ends a call.
    CustomCommand custom;
    custom.init(0);
    world[4] = GLTestContext::makeQuad(20, 20, 4, 4, kGreen);
    const GLuint textures[] = {_white, _white, _otherWhite, _white};
    for (int i = 0; i < 4; ++i) recordWorld(i, textures[i]);
    _renderer->addCommand(&custom);
    recordWorld(4, _white);
    glContext().renderFrame();
    EXPECT_EQ(_renderer->getDrawnBatches(), 4);
    EXPECT_EQ(_renderer->getDrawnVertices(), 5 * 6);
    expectPixel(glContext().pixel(21, 21), kGreen, 0, "the quad after the custom command");

    // One material throughout: the array's worth in one call, the quad after it in a second.
    glContext().beginFrame();
    world[count - 1] = GLTestContext::makeQuad(30, 30, 4, 4, kBlue);
    for (int i = 0; i < count; ++i) recordWorld(i, _white);
    glContext().renderFrame();
    EXPECT_EQ(_renderer->getDrawnBatches(), 2);
    EXPECT_EQ(_renderer->getDrawnVertices(), count * 6);
    expectPixel(glContext().pixel(31, 31), kBlue, 0, "the quad past the full array");
}

TEST_F(RendererTest, PremultipliedAlphaBlendsOverWhatIsThere) {
    _quads[0] = GLTestContext::makeQuad(0, 0, 32, 32, kBlue);
    _quads[1] = GLTestContext::makeQuad(0, 0, 16, 32, Color4B(128, 0, 0, 128));  // half-covering red
    record(0);
    record(1, 0, 0, BlendFunc::ALPHA_PREMULTIPLIED);
    glContext().renderFrame();

    // (128, 0, 0) + (1 - 128/255) x (0, 0, 255)
    expectPixel(glContext().pixel(8, 8), Color4B(128, 0, 127, 255), 2, "blended");
    expectPixel(glContext().pixel(24, 8), kBlue, 0, "blue alone");
}

TEST_F(RendererTest, DrawCallsFollowTheMaterials) {
    for (int i = 0; i < 4; ++i) _quads[i] = GLTestContext::makeQuad(static_cast<float>(i * 10), 0, 8, 8, kGreen);
    CustomCommand custom;
    BatchCommand batch;
    batch.init(0, _state->getGLProgram(), BlendFunc::DISABLE, nullptr, Mat4::IDENTITY);
    const struct {
        const char* what;
        bool secondTextureDiffers;
        RenderCommand* between;
        int64_t batches;
    } cases[] = {
        {"one material", false, nullptr, 1},
        {"two materials", true, nullptr, 2},
        {"a custom command between", false, &custom, 2},
        {"a batch command between", false, &batch, 2},
    };
    for (const auto& c : cases) {
        record(0);
        if (c.between != nullptr) _renderer->addCommand(c.between);
        record(1, 0, c.secondTextureDiffers ? _otherWhite : _white);
        glContext().renderFrame();
        EXPECT_EQ(_renderer->getDrawnBatches(), c.batches) << c.what;
        EXPECT_EQ(_renderer->getDrawnVertices(), 12) << c.what;
        expectPixel(glContext().pixel(12, 4), kGreen, 0, c.what);
    }

    // Material 0 (a state with user uniforms) draws each command on its own, even when equal.
    GLProgramState* uniformState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    for (int i = 0; i < 3; ++i) {
        _commands[i].init(0, _white, uniformState, BlendFunc::DISABLE, &_quads[i], 1, Mat4::IDENTITY);
        _renderer->addCommand(&_commands[i]);
    }
    glContext().renderFrame();
    EXPECT_EQ(_renderer->getDrawnBatches(), 3);
}

TEST_F(RendererTest, QueuesDrawNegativeThenZeroThenPositive) {
    // Four quads over the same pixels, recorded against their drawing order: the last drawn shows.
    for (int i = 0; i < 4; ++i) _quads[i] = GLTestContext::makeQuad(0, 0, 16, 16, kBlack);
    _quads[0].tl.colors = _quads[0].bl.colors = _quads[0].tr.colors = _quads[0].br.colors = kBlue;
    _quads[1].tl.colors = _quads[1].bl.colors = _quads[1].tr.colors = _quads[1].br.colors = kGreen;
    record(0, 3);    // positive: drawn last
    record(1, 0);    // zero
    record(2, -1);   // negative, after -2
    record(3, -2);   // negative, first
    glContext().renderFrame();
    expectPixel(glContext().pixel(8, 8), kBlue, 0, "the positive order draws last");

    record(0, -1);
    record(1, 0);
    glContext().renderFrame();
    expectPixel(glContext().pixel(8, 8), kGreen, 0, "zero draws after negative");

    // Execution order through callbacks: every list, and equal zero orders in recording order.
    std::string trace;
    CustomCommand commands[5];
    const float orders[] = {1, 0, -1, 0, -5};
    const char names[] = {'a', 'b', 'c', 'd', 'e'};
    for (int i = 0; i < 5; ++i) {
        commands[i].init(orders[i]);
        commands[i].func = [&trace, name = names[i]] { trace += name; };
        _renderer->addCommand(&commands[i]);
    }
    glContext().renderFrame();
    EXPECT_EQ(trace, "ecbda");
}

TEST_F(RendererTest, GroupsDrawTheirQueueAtTheirPlaceAndNest) {
    std::string trace;
    auto mark = [&trace](CustomCommand& command, char name, float order = 0) {
        command.init(order);
        command.func = [&trace, name] { trace += name; };
    };
    CustomCommand a, b, c, d, e, f;
    GroupCommand outer, inner;
    mark(a, 'a');
    mark(b, 'b');
    mark(c, 'c');
    mark(d, 'd', -1);
    mark(e, 'e');
    mark(f, 'f');
    outer.init(0);
    inner.init(0);

    _renderer->addCommand(&a);
    _renderer->addCommand(&outer);
    _renderer->pushGroup(outer.getRenderQueueID());
    _renderer->addCommand(&b);
    _renderer->addCommand(&inner);
    _renderer->pushGroup(inner.getRenderQueueID());
    _renderer->addCommand(&c);
    _renderer->popGroup();
    _renderer->addCommand(&d);  // negative within the outer group: first there
    _renderer->popGroup();
    _renderer->addCommand(&e);  // back in queue 0
    glContext().renderFrame();
    EXPECT_EQ(trace, "adbce");

    // A quad in a group with quads around it: the group draws what is pending before it; the end
    // of a group draws nothing, so the group's last quad and the next one share a call.
    _quads[0] = GLTestContext::makeQuad(0, 0, 16, 16, kRed);
    _quads[1] = GLTestContext::makeQuad(0, 0, 16, 16, kGreen);
    _quads[2] = GLTestContext::makeQuad(8, 0, 16, 16, kBlue);
    record(0);
    _renderer->addCommand(&outer);
    _renderer->pushGroup(outer.getRenderQueueID());
    record(1);
    _renderer->popGroup();
    record(2);
    glContext().renderFrame();
    EXPECT_EQ(_renderer->getDrawnBatches(), 2);
    expectPixel(glContext().pixel(4, 4), kGreen, 0, "the group's quad over the one before it");
    expectPixel(glContext().pixel(12, 4), kBlue, 0, "the quad after the group on top");
}

// New queues made while a group records may move every queue: what is recorded next still goes
// to the group's queue, and after the group to the main one.
TEST_F(RendererTest, RecordingFollowsTheGroupWhileNewQueuesAreMade) {
    std::string trace;
    CustomCommand a, b, c;
    GroupCommand group;
    group.init(0);
    for (auto [command, name] : {std::pair<CustomCommand*, char>{&a, 'a'}, {&b, 'b'}, {&c, 'c'}}) {
        command->init(0);
        command->func = [&trace, name = name] { trace += name; };
    }
    _renderer->addCommand(&group);
    _renderer->pushGroup(group.getRenderQueueID());
    for (int i = 0; i < 64; ++i) _renderer->createRenderQueue();
    _renderer->addCommand(&a);
    _renderer->popGroup();
    _renderer->addCommand(&b);
    _renderer->pushGroup(group.getRenderQueueID());
    _renderer->addCommand(&c);
    _renderer->popGroup();
    glContext().renderFrame();
    EXPECT_EQ(trace, "acb");
}

TEST_F(RendererTest, FullQuadArrayDrawsBeforeTheNextQuadIsAdded) {
    std::vector<V3F_C4B_T2F_Quad> quads(Renderer::VBO_SIZE, GLTestContext::makeQuad(0, 0, 1, 1, kRed));
    QuadCommand many;
    many.init(0, _white, _state, BlendFunc::DISABLE, quads.data(), Renderer::VBO_SIZE, Mat4::IDENTITY);
    _renderer->addCommand(&many);
    glContext().renderFrame();
    EXPECT_EQ(_renderer->getDrawnBatches(), 1);
    EXPECT_EQ(_renderer->getDrawnVertices(), Renderer::VBO_SIZE * 6);

    _quads[0] = GLTestContext::makeQuad(30, 30, 4, 4, kGreen);
    _renderer->addCommand(&many);
    record(0);
    glContext().renderFrame();
    EXPECT_EQ(_renderer->getDrawnBatches(), 2) << "the 10923rd quad forces a draw of the first 10922";
    EXPECT_EQ(_renderer->getDrawnVertices(), (Renderer::VBO_SIZE + 1) * 6);
    expectPixel(glContext().pixel(0, 0), kRed, 0, "the full array");
    expectPixel(glContext().pixel(31, 31), kGreen, 0, "the quad after it");

    // More quads than the array holds can't be drawn from it: nothing is drawn, nothing overflows.
    quads.resize(Renderer::VBO_SIZE + 1, GLTestContext::makeQuad(40, 40, 4, 4, kBlue));
    QuadCommand tooMany;
    tooMany.init(0, _white, _state, BlendFunc::DISABLE, quads.data(), Renderer::VBO_SIZE + 1, Mat4::IDENTITY);
    _renderer->addCommand(&tooMany);
    glContext().renderFrame();
    EXPECT_EQ(_renderer->getDrawnBatches(), 0);
}

TEST_F(RendererTest, RenderBeforeInitGLViewDrawsNothingAndStillEmptiesTheQueues) {
    auto* fresh = new Renderer();
    int calls = 0;
    CustomCommand command;
    command.func = [&calls] { ++calls; };
    fresh->addCommand(&command);
    fresh->render();
    EXPECT_EQ(calls, 0);
    fresh->initGLView();
    fresh->render();
    EXPECT_EQ(calls, 0) << "the command recorded before was dropped with the queue";
    fresh->addCommand(&command);
    fresh->render();
    EXPECT_EQ(calls, 1);
    delete fresh;
}

// An object that owns a custom command and notes when the command runs and when it goes.
class CommandOwner : public Ref {
public:
    explicit CommandOwner(std::vector<std::string>* events) : _events(events) {
        command.func = [this] { _events->push_back("drawn"); };
    }
    ~CommandOwner() override { _events->push_back("deleted"); }

    CustomCommand command;

private:
    std::vector<std::string>* _events;
};

// The owner lets its last reference go right after recording: the frame keeps it until the
// command is drawn, or until the frame is dropped undrawn, and not a moment longer.
TEST_F(RendererTest, ARecordedCommandsOwnerLivesUntilTheFrameIsDrawnOrDropped) {
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "dropped");
        std::vector<std::string> events;
        auto* owner = new CommandOwner(&events);
        _renderer->addCommand(&owner->command, owner);
        owner->release();
        EXPECT_TRUE(events.empty());
        if (drawn) {
            _renderer->render();
        } else {
            _renderer->clean();
        }
        const std::vector<std::string> expected =
            drawn ? std::vector<std::string>{"drawn", "deleted"} : std::vector<std::string>{"deleted"};
        EXPECT_EQ(events, expected);
    }
}

TEST_F(RendererTest, DrawsWithoutVertexArrayObjectsToo) {
    // A configuration that hasn't read the GPU reports no VAO support: the renderer then points
    // the vertex arrays itself on every draw.
    Configuration::destroyInstance();
    ASSERT_FALSE(Configuration::getInstance()->supportsShareableVAO());
    auto* plain = new Renderer();
    plain->initGLView();
    _quads[0] = GLTestContext::makeQuad(4, 4, 8, 8, kRed);
    _quads[1] = GLTestContext::makeQuad(20, 4, 8, 8, kGreen);
    _commands[0].init(0, _white, _state, BlendFunc::DISABLE, &_quads[0], 1, Mat4::IDENTITY);
    _commands[1].init(0, _white, _state, BlendFunc::DISABLE, &_quads[1], 1, Mat4::IDENTITY);
    plain->addCommand(&_commands[0]);
    plain->addCommand(&_commands[1]);
    plain->render();
    EXPECT_EQ(plain->getDrawnBatches(), 1);
    delete plain;
    Configuration::getInstance()->gatherGPUInfo();

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(glContext().view()->readPixels(rgba, width, height));
    auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; };
    EXPECT_EQ(at(6, 6)[0], 255);
    EXPECT_EQ(at(24, 6)[1], 255);
    EXPECT_EQ(at(16, 6)[0] + at(16, 6)[1], 0);
}

TEST(RendererVisibilityTest, RectanglesWhollyOutsideTheWindowFail) {
    Renderer* renderer = glContext().renderer();
    const Size size(10, 10);
    const struct {
        float x, y;
        bool visible;
    } cases[] = {
        {20, 20, true},     {-9, 20, true},  {-10.5f, 20, false}, {63, 63, true},
        {64.5f, 20, false}, {20, -9, true},  {20, 200, false},    {-500, -500, false},
    };
    for (const auto& c : cases) {
        Mat4 transform = Mat4::IDENTITY;
        transform.translate(c.x, c.y, 0);
        EXPECT_EQ(renderer->checkVisibility(transform, size), c.visible) << c.x << ", " << c.y;
    }
    // A scaled rectangle counts at its scaled size.
    Mat4 scaled = Mat4::IDENTITY;
    scaled.translate(-25, 20, 0);
    Mat4 scale = Mat4::IDENTITY;
    scale.m[0] = 3;
    scaled.multiply(scale);
    EXPECT_TRUE(renderer->checkVisibility(scaled, size));
}

TEST(RendererDirectorTest, DrawSceneClearsAndRendersTheRecordedCommands) {
    Director* director = Director::getInstance();
    int calls = 0;
    CustomCommand command;
    command.func = [&calls] {
        ++calls;
        // The frame is cleared before the renderer runs.
        GLubyte pixel[4] = {1, 1, 1, 1};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
    };
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    director->getRenderer()->addCommand(&command);
    glContext().clock().advanceMicroseconds(16667);
    director->drawScene();
    EXPECT_EQ(calls, 1);
    director->drawScene();  // the queue was emptied at the end of the frame
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tovik
