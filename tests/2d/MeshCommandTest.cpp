// A mesh command drawn by the renderer at its place in the queue, between two sprites: the quads
// before it are drawn first, and the quads after it draw with their own buffers again.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <vector>

#include "SpriteTestSupport.h"
#include "tovik/2d/Sprite.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramCache.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/MeshCommand.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {
namespace {

using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;

// Records one mesh command of its buffers, in one colour, when drawn.
class MeshNode : public Node {
public:
    // A null state makes a command that has no program to draw with.
    static MeshNode* create(GLProgramState* state, GLuint vertices, GLuint indices) {
        auto* node = new MeshNode();
        node->init();
        node->_state = state;
        node->_vertices = vertices;
        node->_indices = indices;
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        _command.init(_globalZOrder, 0, _state, BlendFunc::DISABLE, _vertices, _indices, GL_TRIANGLES,
                      GL_UNSIGNED_SHORT, 6, transform);
        _command.setDisplayColor(Vec4(0, 1, 0, 1));
        renderer->addCommand(&_command);
    }

private:
    MeshCommand _command;
    GLProgramState* _state = nullptr;
    GLuint _vertices = 0;
    GLuint _indices = 0;
};

class MeshCommandTest : public testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A 16 x 16 square from (24, 24), as two triangles.
        const GLfloat square[] = {24, 24, 40, 24, 24, 40, 40, 40};
        const GLushort triangles[] = {0, 1, 2, 2, 1, 3};
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(square), square, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(triangles), triangles, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        _state = new GLProgramState();
        _state->init(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR));
        _state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    void TearDown() override {
        SpriteTest::TearDown();  // the mesh node goes before its state and buffers
        _state->release();
        glDeleteBuffers(2, _buffers);
    }

    Sprite* solidSprite(const char* key, Color4B colour, float x) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
        Sprite* sprite = Sprite::createWithTexture(testing::textureFromPixels(key, pixels, 16, 16));
        sprite->setPosition(x, 32);
        return sprite;
    }

    GLuint _buffers[2] = {0, 0};
    GLProgramState* _state = nullptr;
};

TEST_F(MeshCommandTest, MeshDrawsBetweenTwoSpritesInQueueOrder) {
    // Red covers x 12 to 28, the mesh 24 to 40, blue 36 to 52; each overlaps the one before.
    root->addChild(solidSprite("mesh-red", kRed, 20), 0);
    root->addChild(MeshNode::create(_state, _buffers[0], _buffers[1]), 1);
    root->addChild(solidSprite("mesh-blue", kBlue, 44), 2);
    renderScene();

    const struct {
        int x;
        Color4B expected;
        const char* where;
    } cases[] = {
        {14, kRed, "red alone"},
        {26, kGreen, "the mesh over red: red was drawn before it"},
        {32, kGreen, "the mesh alone"},
        {38, kBlue, "blue over the mesh: the quads after it draw with their own buffers"},
        {50, kBlue, "blue alone"},
        {58, kBlack, "nothing"},
    };
    for (const auto& c : cases) {
        const Color4B pixel = gl->pixel(c.x, 32);
        EXPECT_EQ(pixel.r, c.expected.r) << c.where;
        EXPECT_EQ(pixel.g, c.expected.g) << c.where;
        EXPECT_EQ(pixel.b, c.expected.b) << c.where;
    }
    EXPECT_EQ(gl->pixel(32, 42).g, 0) << "the mesh ends at y 40";
    EXPECT_EQ(gl->renderer()->getDrawnBatches(), 3) << "red, the mesh, blue";
    EXPECT_EQ(gl->renderer()->getDrawnVertices(), 6 + 6 + 6);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshCommandTest, AMeshWithoutProgramStateDrawsNothingAndTheQuadsAfterItStillDo) {
    root->addChild(MeshNode::create(nullptr, _buffers[0], _buffers[1]), 0);
    root->addChild(solidSprite("mesh-blue", kBlue, 32), 1);
    renderScene();
    EXPECT_EQ(gl->pixel(32, 32).b, 255);
    EXPECT_EQ(gl->pixel(32, 32).g, 0);
    EXPECT_EQ(gl->renderer()->getDrawnBatches(), 1) << "only the sprite";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace tovik
