// Nodes that keep GL objects of their own (vertex buffers, framebuffers, glyph pages, text
// rendered into a texture) draw the same frame after the director's view moves to another GL
// context and back: a name made in one context means nothing in the other, or names one of the
// other's own objects.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "SpriteTestSupport.h"
#include "renderer/TextureFiles.h"
#include "tovik/2d/DrawNode.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/RenderTexture.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {
namespace {

using testing::GLTestContext;
using testing::kSceneSize;

// Fills the low names of a new context with objects of its own (blue textures, empty buffers,
// framebuffers and renderbuffers), so that a name carried over from the other context draws
// wrongly here instead of finding a look-alike by chance.
void occupyLowNames() {
    const GLubyte blue[4] = {0, 0, 255, 255};
    for (int i = 0; i < 64; ++i) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glGenFramebuffers(1, &name);
        glGenRenderbuffers(1, &name);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The process's second context, the size of the shared one. Never torn down: its EGL host must
// outlive every test (see GLTestContext::tearDown).
GLTestContext* otherContext(std::string* error) {
    static GLTestContext* context = nullptr;
    if (context == nullptr) {
        auto* made = new GLTestContext();
        if (!made->setUp(kSceneSize, kSceneSize, error, occupyLowNames)) {
            delete made;
            return nullptr;
        }
        context = made;
    }
    return context->attach() ? context : nullptr;
}

std::vector<Color4B> frameOf(const GLTestContext& gl) {
    std::vector<Color4B> pixels;
    for (int y = 0; y < kSceneSize; ++y) {
        for (int x = 0; x < kSceneSize; ++x) {
            pixels.push_back(gl.pixel(x, y));
        }
    }
    return pixels;
}

int differingPixels(const std::vector<Color4B>& a, const std::vector<Color4B>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) ++count;
    }
    return count;
}

int litPixels(const std::vector<Color4B>& frame) {
    int count = 0;
    for (const Color4B& pixel : frame) {
        if (pixel.r != 0 || pixel.g != 0 || pixel.b != 0) ++count;
    }
    return count;
}

class GLContextChangeNodeTest : public testing::SpriteTest {
protected:
    void TearDown() override {
        // The other tests draw on the shared context, whatever happened here.
        testing::spriteGL();
        SpriteTest::TearDown();
        if (!_texturePath.empty()) {
            Director::getInstance()->getTextureCache()->removeTextureForKey(_texturePath);
        }
    }

    // Two frames, the first letting a render texture fill itself, and the last one read back.
    std::vector<Color4B> drawOn(GLTestContext& context) {
        for (int frame = 0; frame < 2; ++frame) {
            context.beginFrame();
            root->visit(context.renderer(), Mat4::IDENTITY, 0);
            context.renderFrame();
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return frameOf(context);
    }

    // A 16 x 16 PNG of four coloured quadrants, read by the texture cache from its file.
    std::string quadrantFile() {
        _texturePath = _files.writeBytes("quadrants.png", fixtures::encodePng(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                                                              testing::quadrantPixels()));
        return _texturePath;
    }

    testing::TextureFiles _files;
    std::string _texturePath;
};

TEST_F(GLContextChangeNodeTest, NodesDrawTheSameFrameOnANewContextAndBack) {
    struct Case {
        const char* name;
        std::function<Node*()> make;
    };
    const Vec2 centre(kSceneSize / 2.0f, kSceneSize / 2.0f);
    const Case cases[] = {
        {"draw node",
         [&]() -> Node* {
             DrawNode* node = DrawNode::create();
             const Vec2 square[] = {{8, 8}, {40, 8}, {40, 40}, {8, 40}};
             node->drawPolygon(square, 4, Color4F(1, 0, 0, 1), 2, Color4F(0, 1, 0, 1));
             return node;
         }},
        {"sprite batch node",
         [&]() -> Node* {
             SpriteBatchNode* batch = SpriteBatchNode::create(quadrantFile());
             if (batch == nullptr) return nullptr;
             for (float x : {16.0f, 44.0f}) {
                 Sprite* sprite = Sprite::createWithTexture(batch->getTexture());
                 sprite->setPosition(x, 32);
                 batch->addChild(sprite);
             }
             return batch;
         }},
        {"bitmap-font label",
         [&]() -> Node* {
             Label* label = Label::createWithBMFont(testing::builtBitmapFont(), "12");
             if (label != nullptr) label->setPosition(centre);
             return label;
         }},
        {"TrueType label",
         [&]() -> Node* {
             Label* label = Label::createWithTTF("Ag", testing::builtTrueTypeFont(), 24);
             if (label != nullptr) label->setPosition(centre);
             return label;
         }},
        {"system-font label",
         [&]() -> Node* {
             Label* label = Label::createWithSystemFont("Ag", "sans", 24);
             if (label != nullptr) label->setPosition(centre);
             return label;
         }},
        {"render texture",
         [&]() -> Node* {
             RenderTexture* texture = RenderTexture::create(32, 32, Texture2D::PixelFormat::RGBA8888,
                                                            RenderTexture::kDepth24Stencil8);
             if (texture == nullptr) return nullptr;
             texture->setAutoDraw(true);
             texture->setClearFlags(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
             texture->setClearColor(Color4F(0, 0, 1, 1));
             DrawNode* content = DrawNode::create();
             const Vec2 half[] = {{0, 0}, {16, 0}, {16, 32}, {0, 32}};
             content->drawPolygon(half, 4, Color4F(1, 1, 0, 1), 0, Color4F(0, 0, 0, 0));
             texture->addChild(content);
             texture->setPosition(centre);
             return texture;
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        Node* node = c.make();
        ASSERT_NE(node, nullptr);
        root->addChild(node);

        const std::vector<Color4B> first = drawOn(*gl);
        EXPECT_GT(litPixels(first), 20) << "the node draws something to compare";

        std::string error;
        GLTestContext* other = otherContext(&error);
        ASSERT_NE(other, nullptr) << error;
        EXPECT_EQ(differingPixels(drawOn(*other), first), 0) << "on the new context";

        gl = testing::spriteGL();
        ASSERT_NE(gl, nullptr);
        EXPECT_EQ(differingPixels(drawOn(*gl), first), 0) << "back on the first context";
    }
}

}  // namespace
}  // namespace tovik
