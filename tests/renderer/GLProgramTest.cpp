/*
 * Checks the renderer's shader programs against the shared GL context. The cache should hand out
 * linked built-in programs, and each should expose its attributes, built-in uniform locations and
 * user uniforms. Broken sources should fail without crashing, and repeated uniform values should
 * reach the GL only once. The time uniforms should be filled even when a shader reads only one of
 * them. The tests also check that program states are shared per program name and hold user uniform
 * values and callbacks. Later tests read uniforms back with glGetUniformfv, so they depend on the
 * program being current and on the cache's bookkeeping.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>

#include "renderer/GLEnvironment.h"
#include "tovik/base/Log.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramCache.h"
#include "tovik/renderer/GLProgramState.h"

namespace tovik {
namespace {

// Starts at 0, so a query that writes nothing reads as a failed link rather than as garbage.
GLint linkStatus(GLuint program) {
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status;
}

// Collects every message passed to the log console hook; the broken-sources test clears it before
// installing the hook.
std::string s_logged;

TEST(GLProgramTest, EveryBuiltInProgramLinksWithItsAttributesAndUniforms) {
    const char* keys[] = {
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,       GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
        GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,  GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
        GLProgram::SHADER_NAME_POSITION_COLOR,               GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP,
        GLProgram::SHADER_NAME_POSITION_TEXTURE,             GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
        GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,    GLProgram::SHADER_NAME_POSITION_U_COLOR,
        GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
        GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,     GLProgram::SHADER_NAME_LABEL_NORMAL,
        GLProgram::SHADER_NAME_LABEL_OUTLINE,                GLProgram::SHADER_3D_POSITION,
        GLProgram::SHADER_3D_POSITION_TEXTURE,               GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
    };
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const char* key : keys) {
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_EQ(linkStatus(program->getProgram()), GL_TRUE) << key;
        for (const auto& entry : program->getUniforms()) {
            // rfind with position 0 returns 0 only when the name starts with "TK_", so this checks
            // that no engine-prefixed uniform is listed among the user uniforms.
            EXPECT_NE(entry.first.rfind("TK_", 0), 0u) << key << ": built-ins are not user uniforms";
        }
    }
    // An unknown key gives null instead of building or linking anything.
    EXPECT_EQ(cache->getGLProgram("NoSuchShader"), nullptr);

    GLProgram* spriteProgram = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    const struct {
        const char* name;
        GLuint location;
    } attributes[] = {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}};
    for (const auto& a : attributes) {
        VertexAttrib* attribute = spriteProgram->getVertexAttrib(a.name);
        ASSERT_NE(attribute, nullptr) << a.name;
        EXPECT_EQ(attribute->index, a.location) << a.name;
    }
    // Every uniform of this program is a built-in, so none is listed as a user uniform.
    EXPECT_TRUE(spriteProgram->getUniforms().empty());
    EXPECT_NE(spriteProgram->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    EXPECT_NE(spriteProgram->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0), -1);

    GLProgram* worldProgram = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    EXPECT_NE(worldProgram->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
    // The world-space program takes only the projection; -1 marks a built-in the linked program
    // doesn't have.
    EXPECT_EQ(worldProgram->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);

    // TK_alpha_value is set by no state, so it is no user uniform.
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST)->getUniform("TK_alpha_value"),
              nullptr);
    EXPECT_NE(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_OUTLINE)->getUniform("u_effectColor"), nullptr);

    // The skinning palette is an array uniform: 180 vec4 elements, found under its name without an
    // index suffix.
    Uniform* palette = cache->getGLProgram(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE)->getUniform("u_matrixPalette");
    ASSERT_NE(palette, nullptr) << "an array is recorded under its bare name";
    EXPECT_EQ(palette->size, 180);
    EXPECT_EQ(palette->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_GE(palette->location, 0);
}

TEST(GLProgramTest, BrokenSourcesFailWithoutCrashing) {
    s_logged.clear();
    // Captures log text so the test can tell whether a compile or link failure was reported.
    setLogConsoleHook([](const char* message) { s_logged += message; });

    auto* broken = new GLProgram();
    EXPECT_FALSE(broken->initWithByteArrays("void main() { gl_Position = undeclared; }",
                                            "void main() { gl_FragColor = vec4(1.0); }"));
    // The compile error in the vertex shader makes init fail while the log stays empty.
    EXPECT_TRUE(s_logged.empty()) << "a failed compile logs nothing";
    broken->release();

    // Both compile, but the fragment shader reads a varying the vertex shader never declares.
    auto* unlinkable = new GLProgram();
    // init succeeds because each shader compiles alone; the mismatch shows only at link time.
    ASSERT_TRUE(unlinkable->initWithByteArrays("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                               "varying lowp vec4 v_missing; void main() { gl_FragColor = v_missing; }"));
    EXPECT_FALSE(unlinkable->link());
    EXPECT_NE(s_logged.find("Failed to link program"), std::string::npos) << s_logged;
    unlinkable->release();

    // The hook is removed before the lambda's captured string is used again, so later logs go back
    // to the console.
    setLogConsoleHook(nullptr);
    // A state asked for an unknown program name comes back null, not half built.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchShader"), nullptr);
}

TEST(GLProgramTest, UniformCacheSendsOnlyChangedValues) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    program->use();
    // The program is current before any uniform is set, so the values sent land on it.
    const GLint location = program->getUniform("u_color")->location;

    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    // First value: sent. Same bytes again: skipped. New bytes: sent. A negative location is
    // rejected every time and leaves nothing in the cache.
    EXPECT_TRUE(program->updateUniformLocation(location, red, sizeof(red)));
    EXPECT_FALSE(program->updateUniformLocation(location, red, sizeof(red)));
    EXPECT_TRUE(program->updateUniformLocation(location, blue, sizeof(blue)));
    EXPECT_FALSE(program->updateUniformLocation(-1, red, sizeof(red)));
    EXPECT_FALSE(program->updateUniformLocation(-1, red, sizeof(red))) << "a negative location is never cached";

    // The same value twice reaches the GL once: a value written behind the cache's back stays.
    Mat4 translation = Mat4::IDENTITY;
    translation.translate(5, 6, 7);
    const GLint mvp = program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX);
    program->setUniformLocationWithMatrix4fv(mvp, translation.m, 1);
    // Writes identity straight to the GL, so the GL holds m[12] = 0 while the cache still holds
    // the translation's m[12] = 5.
    glUniformMatrix4fv(mvp, 1, GL_FALSE, Mat4::IDENTITY.m);
    program->setUniformLocationWithMatrix4fv(mvp, translation.m, 1);
    float sent[16];
    // Had the second call reached the GL, sent[12] would read 5; it reads 0, the identity written
    // behind the cache's back.
    glGetUniformfv(program->getProgram(), mvp, sent);
    EXPECT_EQ(sent[12], 0.0f) << "no second GL call";
    program->setUniformLocationWithMatrix4fv(mvp, Mat4::IDENTITY.m, 1);  // cache and GL agree again
}

// The shader reads only TK_SinTime, so the time uniform is absent while the sine-time uniform is
// present and still filled.
TEST(GLProgramTest, SineTimeAloneStillGetsTheTimeValues) {
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(
        "attribute vec4 a_position; varying lowp vec4 v_colour;"
        "void main() { gl_Position = a_position; v_colour = TK_SinTime; }",
        "varying lowp vec4 v_colour; void main() { gl_FragColor = v_colour; }"));
    ASSERT_TRUE(program->link());
    // Looks up the built-in locations of the newly linked program; the checks below depend on it.
    program->updateUniforms();
    ASSERT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_TIME), -1);
    const GLint location = program->getBuiltInUniformLocation(GLProgram::UNIFORM_SIN_TIME);
    ASSERT_NE(location, -1);

    program->setUniformsForBuiltins(Mat4::IDENTITY);
    Director* director = Director::getInstance();
    // The expected time is total frames times the animation interval, so with t = 2 the test
    // expects 0.25, 1 and sin 2 in components 0, 2 and 3.
    const float t = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
    float sent[4];
    glGetUniformfv(program->getProgram(), location, sent);
    EXPECT_FLOAT_EQ(sent[0], t / 8);
    EXPECT_FLOAT_EQ(sent[2], t / 2);
    EXPECT_FLOAT_EQ(sent[3], std::sin(t));
    program->release();
}

TEST(GLProgramStateTest, StatesAreSharedPerProgramAndHoldUserUniforms) {
    // getOrCreate returns the same state for the same program name each time, so a value set here
    // is seen by every user of that name.
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR), state);
    EXPECT_EQ(state->getUniformCount(), 1u);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)
                  ->getUniformCount(),
              0u);

    state->setUniformVec4("u_color", Vec4(0.25f, 0.5f, 0.75f, 1));
    // A name the program lacks is ignored, and no value is created for it.
    state->setUniformVec4("u_unknown", Vec4(1, 1, 1, 1));  // ignored
    EXPECT_EQ(state->getUniformValue("u_unknown"), nullptr);
    // apply sends the stored user values to the program, so u_color's green component reads back
    // as 0.5.
    state->apply(Mat4::IDENTITY);
    GLProgram* program = state->getGLProgram();
    float sent[4];
    glGetUniformfv(program->getProgram(), program->getUniform("u_color")->location, sent);
    EXPECT_FLOAT_EQ(sent[1], 0.5f);

    int calls = 0;
    // A callback takes the place of the stored value and runs once for each applyUniforms call.
    state->setUniformCallback("u_color", [&calls](GLProgram*, Uniform* uniform) {
        ++calls;
        EXPECT_EQ(uniform->name, "u_color");
    });
    state->applyUniforms();
    EXPECT_EQ(calls, 1);
    // Setting a plain value replaces the callback, so the next apply doesn't call it.
    state->setUniformVec4("u_color", Vec4(1, 1, 1, 1));  // the callback goes
    state->applyUniforms();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tovik
