/*
 * Tests the Configuration singleton in two states: the fixed build entries and zeroed defaults it
 * holds straight after getInstance, and the GPU entries that gatherGPUInfo reads from the current
 * GL context. SetUp destroys any instance so each test starts from a new one. TearDown builds
 * another and gathers again, so later tests never see the empty capabilities. GPU-dependent values
 * mean nothing until gatherGPUInfo has run on a current context.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "renderer/GLEnvironment.h"
#include "tovik/base/Configuration.h"

namespace tovik {
namespace {

// Each test starts from a fresh instance, as the process's first use would see it.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    // The renderer and the state cache read the capabilities: leave them filled in.
    void TearDown() override {
        Configuration::destroyInstance();
        Configuration::getInstance()->gatherGPUInfo();
    }
};

TEST_F(ConfigurationTest, FixedEntriesAndDefaultsBeforeTheGPUIsRead) {
    Configuration* configuration = Configuration::getInstance();
    EXPECT_EQ(configuration->getReferenceCount(), 1u);
    EXPECT_EQ(configuration->getValue("tovik.version").asString(), "tovik 3.2");
    EXPECT_EQ(configuration->getValue("tovik.build_type").asString(), "RELEASE");
    EXPECT_TRUE(configuration->getValue("tovik.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(configuration->getValue("tovik.compiled_with_profiler").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(configuration->getValue("tovik.compiled_with_profiler").asBool());

    // Settings nobody stores give back the caller's own default object.
    const Value fps(60);
    // Comparing addresses checks that a missing key returns the caller's default by reference, not
    // a copy of it.
    EXPECT_EQ(&configuration->getValue("tovik.fps", fps), &fps);

    // With no extension string read yet, no name matches, not even a bare prefix or the empty
    // name.
    for (const char* name : {"GL_OES_vertex_array_object", "GL_", ""}) {
        EXPECT_FALSE(configuration->checkForGLExtension(name)) << name;
    }
    // Until gatherGPUInfo runs, the size reads 0 and the support flags read false.
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsShareableVAO());
    EXPECT_EQ(configuration->getValue("gl.vendor").getType(), Value::Type::NONE);
}

TEST_F(ConfigurationTest, GPUEntriesComeFromTheCurrentContext) {
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();

    EXPECT_EQ(configuration->getValue("gl.renderer").asString(),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(configuration->getValue("gl.version").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    EXPECT_GT(maxTextureSize, 0);
    EXPECT_EQ(configuration->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(configuration->getValue("gl.max_texture_size").asInt(), maxTextureSize);
    EXPECT_TRUE(configuration->supportsNPOT());
    // A nonzero glGetError here would mean gatherGPUInfo left an error pending for whatever GL
    // call comes next.
    EXPECT_FALSE(glGetError()) << "the optional multisample query leaves no error behind";

    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The expectation matches any vendor's vertex_array_object extension, so it does not depend on
    // which form the driver reports.
    const bool hasVAO = extensions.find("vertex_array_object") != std::string::npos;
    EXPECT_EQ(configuration->supportsShareableVAO(), hasVAO);
    EXPECT_EQ(configuration->getValue("gl.supports_vertex_array_object").asBool(), hasVAO);
    EXPECT_EQ(configuration->supportsS3TC(), extensions.find("GL_EXT_texture_compression_s3tc") != std::string::npos);

    // A name matches anywhere in the string, also inside a longer extension name.
    const std::string first = extensions.substr(0, extensions.find(' '));
    // More than four characters, so dropping the last two still leaves a real prefix: with 10
    // characters, the 8-character prefix must still be found, because matching is by substring.
    ASSERT_GT(first.size(), 4u);
    EXPECT_TRUE(configuration->checkForGLExtension(first));
    EXPECT_TRUE(configuration->checkForGLExtension(first.substr(0, first.size() - 2)));
    EXPECT_FALSE(configuration->checkForGLExtension("GL_NOT_an_extension_anywhere"));

    // ETC is always decoded in software, whatever the GPU says.
    EXPECT_FALSE(configuration->supportsETC());
    // getInfo's text includes the keys that gatherGPUInfo filled in.
    EXPECT_NE(configuration->getInfo().find("gl.renderer"), std::string::npos);
}

}  // namespace
}  // namespace tovik
