// A GL view on a new context (a window made again, another host) must find the engine's
// programs, buffers and file textures rebuilt in that context: names made in the old one mean
// nothing there, or name another object.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "renderer/GLEnvironment.h"
#include "renderer/TextureFiles.h"
#include "tovik/director/Director.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/QuadCommand.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {
namespace {

using testing::GLTestContext;
using testing::glContext;

// Fills the low names of the current context with objects of its own (blue textures, programs
// that were never linked), so that a name carried over from another context draws wrongly here
// instead of finding a look-alike by chance.
void occupyLowNames() {
    // Straight GL calls: the engine's state cache still mirrors the other context.
    const GLubyte blue[4] = {0, 0, 255, 255};
    for (int i = 0; i < 256; ++i) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
        glCreateProgram();
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// A second context for the process. Never torn down: ending it would end the director that the
// other tests share, and its EGL host must outlive every test (see GLTestContext::tearDown).
GLTestContext* otherContext(std::string* error) {
    static GLTestContext* context = nullptr;
    if (context == nullptr) {
        auto* made = new GLTestContext();
        if (!made->setUp(64, 64, error, occupyLowNames)) {
            delete made;
            return nullptr;
        }
        context = made;
    }
    return context->attach() ? context : nullptr;
}

// Draws a 16 x 16 quad at (8, 8) with the texture through the world-space program, white vertex
// colour, so the texture's colour is what shows; returns the pixel at its centre.
Color4B drawTexturedQuad(GLTestContext& context, Texture2D* texture) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    V3F_C4B_T2F_Quad quad = GLTestContext::makeQuad(8, 8, 16, 16, Color4B(255, 255, 255, 255));
    QuadCommand command;
    command.init(0, texture->getName(), state, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
    context.beginFrame();
    context.renderer()->addCommand(&command);
    context.renderFrame();
    return context.pixel(16, 16);
}

TEST(GLContextChangeTest, ANewContextGetsProgramsBuffersAndFileTexturesRebuilt) {
    // The other tests draw on the first context, whatever happens here.
    struct Reattach {
        ~Reattach() { glContext().attach(); }
    } reattach;
    testing::TextureFiles files;
    const fixtures::Bytes red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const std::string path = files.writeBytes("red.png", fixtures::encodePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, red));
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(path);
    ASSERT_NE(texture, nullptr);

    const Color4B inFirst = drawTexturedQuad(glContext(), texture);
    EXPECT_EQ(inFirst.r, 255);
    EXPECT_EQ(inFirst.g, 0);

    std::string error;
    GLTestContext* other = otherContext(&error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_NE(texture->getName(), 0u) << "the file texture is uploaded again in the new context";
    const Color4B inSecond = drawTexturedQuad(*other, texture);
    EXPECT_EQ(inSecond.r, 255) << "the programs, the renderer's buffers and the texture work in the new context";
    EXPECT_EQ(inSecond.g, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // And back: the first context's objects were made again too.
    ASSERT_TRUE(glContext().attach());
    const Color4B backInFirst = drawTexturedQuad(glContext(), texture);
    EXPECT_EQ(backInFirst.r, 255);
    EXPECT_EQ(backInFirst.g, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    Director::getInstance()->getTextureCache()->removeTextureForKey(path);
}

TEST(GLContextChangeTest, ATextureFromAnImageInMemoryIsMadeAgainOnRequestOnTheNewContext) {
    struct Reattach {
        ~Reattach() { glContext().attach(); }
    } reattach;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const std::string key = "green in memory";
    auto* image = new Image();
    const unsigned char green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(image->initWithRawData(green, sizeof(green), 2, 2, 8, false));
    Texture2D* first = cache->addImage(image, key);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(drawTexturedQuad(glContext(), first).g, 255);
    first->retain();  // a holder, as a sprite would be

    std::string error;
    GLTestContext* other = otherContext(&error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_EQ(cache->getTextureForKey(key), nullptr) << "no file to upload it again from: the key is forgotten";
    EXPECT_EQ(first->getName(), 0u) << "the holder's texture forgot the other context's name";
    Texture2D* again = cache->addImage(image, key);
    ASSERT_NE(again, nullptr);
    const Color4B drawn = drawTexturedQuad(*other, again);
    EXPECT_EQ(drawn.g, 255) << "made anew from the image on this context";
    EXPECT_EQ(drawn.b, 0);

    first->release();
    image->release();
    ASSERT_TRUE(glContext().attach());
    cache->removeTextureForKey(key);
}

}  // namespace
}  // namespace tovik
