/*
 * Holds the process-wide table of settings and GPU capabilities. getInstance makes the instance
 * lazily and writes its fixed entries; destroyInstance releases it so the next call starts fresh.
 * gatherGPUInfo needs a current GL context: it copies GL strings and limits into both the table
 * and typed fields, then sets feature flags by substring search in the copied extension string.
 * getValue returns a reference either into the table or to the caller's default.
 */
#include "tovik/base/Configuration.h"

#include <GLES2/gl2.h>

#include <new>

#include "tovik/base/TovikVersion.h"

namespace tovik {

Configuration* Configuration::s_sharedConfiguration = nullptr;

namespace {
// The multisample limit of the resolve extension; core ES 2.0 has no name for it.
constexpr GLenum kMaxSamplesApple = 0x8D57;
}  // namespace

Configuration* Configuration::getInstance() {
    if (s_sharedConfiguration == nullptr) {
        // With nothrow, a failed allocation yields null, so init is skipped and getInstance
        // returns null.
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration != nullptr) {
            s_sharedConfiguration->init();
        }
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    if (s_sharedConfiguration != nullptr) {
        Configuration* instance = s_sharedConfiguration;
        // The static pointer is cleared before release, so nothing reached through getInstance
        // during teardown finds a dying instance.
        s_sharedConfiguration = nullptr;
        instance->release();
    }
}

bool Configuration::init() {
    _valueDict["tovik.version"] = Value(tovikVersion());
    _valueDict["tovik.compiled_with_profiler"] = Value(false);
    _valueDict["tovik.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["tovik.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo() {
    auto glString = [](GLenum name) {
        const GLubyte* text = glGetString(name);
        // glGetString can return null; mapping that to an empty string keeps the Value
        // constructors away from a null pointer.
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    };
    _valueDict["gl.vendor"] = Value(glString(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glString(GL_RENDERER));
    _valueDict["gl.version"] = Value(glString(GL_VERSION));

    _glExtensions = glString(GL_EXTENSIONS);
    // Set only after the copy, so checkForGLExtension answers false until real text is present.
    _glExtensionsRead = true;

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &_maxTextureUnits);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    // Under GL error rules a rejected query leaves the field as it was, which is 0 on first
    // gathering. The loop below drains every pending error, including any left earlier.
    glGetIntegerv(kMaxSamplesApple, &_maxSamplesAllowed);
    // A GL without the multisample extension rejects the query; the error is not ours to keep.
    while (glGetError() != GL_NO_ERROR) {
    }
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);
    // Core ES 2.0 accepts non-power-of-two textures, so no extension is tested for this flag.
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);
    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    // Any vertex-array-object extension (OES or APPLE) will do.
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
}

bool Configuration::checkForGLExtension(const std::string& name) const {
    return _glExtensionsRead && _glExtensions.find(name) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _valueDict.find(key);
    // When the key is missing, the reference returned is defaultValue itself, so it stays valid
    // only as long as that argument does.
    return it != _valueDict.end() ? it->second : defaultValue;
}

// Wraps a copy of the whole table in a Value to reuse its description text.
std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

}  // namespace tovik
