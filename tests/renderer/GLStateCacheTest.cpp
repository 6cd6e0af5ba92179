#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "renderer/GLEnvironment.h"
#include "tovik/renderer/GLStateCache.h"

namespace tovik {
namespace {

// A skipped call is seen by changing the GL behind the cache's back first: when the cache makes
// no call, the GL keeps the value set behind its back.

GLint boundTexture() {
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return texture;
}

GLint activeUnit() {
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    return unit;
}

bool attribEnabled(GLuint index) {
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

TEST(GLStateCacheTest, BlendFunctionDisablesOnlyForOneZeroAndSkipsRepeats) {
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);  // behind the cache's back
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "the same pair again makes no GL call";

    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST(GLStateCacheTest, TextureBindingsPerUnit) {
    GLuint textures[2];
    glGenTextures(2, textures);

    GL::bindTexture2DN(1, textures[0]);
    EXPECT_EQ(activeUnit(), GL_TEXTURE1);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(textures[0]));

    GL::bindTexture2DN(0, textures[0]);
    EXPECT_EQ(activeUnit(), GL_TEXTURE0) << "another unit selects its unit and binds again";
    EXPECT_EQ(boundTexture(), static_cast<GLint>(textures[0]));

    glBindTexture(GL_TEXTURE_2D, textures[1]);  // behind the cache's back
    GL::bindTexture2DN(0, textures[0]);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(textures[1])) << "a repeated binding makes no GL call";
    GL::bindTexture2D(textures[1]);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(textures[1]));

    // A deleted texture's name may come back from glGenTextures: binding it must reach the GL.
    GL::deleteTexture(textures[1]);
    GLuint recycled = 0;
    glGenTextures(1, &recycled);
    glBindTexture(GL_TEXTURE_2D, 0);
    GL::bindTexture2D(recycled);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(recycled));

    GL::bindTexture2DN(1, 0);
    GL::bindTexture2D(0);
    GL::deleteTexture(textures[0]);
    GL::deleteTexture(recycled);
}

TEST(GLStateCacheTest, VertexAttribsChangeOnlyTheArraysWhoseBitDiffers) {
    // In step first: every array off, as the cache assumes after invalidating (drawing before
    // may have left arrays on behind its back).
    for (GLuint index = 0; index < 16; ++index) glDisableVertexAttribArray(index);
    GL::invalidateStateCache();
    Director::getInstance()->setProjection(Director::Projection::_2D);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_FALSE(attribEnabled(2));

    glDisableVertexAttribArray(0);  // behind the cache's back
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_FALSE(attribEnabled(0)) << "array 0 was already enabled as far as the cache knows";
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2)) << "only array 2 changes";

    glEnableVertexAttribArray(0);  // back in step with the cache
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_NONE);
    for (GLuint index = 0; index < 3; ++index) EXPECT_FALSE(attribEnabled(index)) << index;
}

TEST(GLStateCacheTest, InvalidatingForgetsEverythingSoTheNextCallsReachTheGL) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);

    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    GL::invalidateStateCache();
    GL::bindTexture2D(texture);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(texture));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    GL::bindTexture2D(0);
    GL::deleteTexture(texture);
    // The 2D projection the other tests draw with: invalidating reset the matrix stacks.
    Director::getInstance()->setProjection(Director::Projection::_2D);
}

}  // namespace
}  // namespace tovik
