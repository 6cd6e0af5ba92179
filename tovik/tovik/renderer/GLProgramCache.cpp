/*
 * Keeps the process-wide table of shader programs by name, each retained while it is in the table.
 * The first getInstance builds every built-in program from kBuiltInPrograms: compiled from that
 * row's sources, linked, given its built-in uniform locations and stored under its SHADER_NAME
 * key. reloadDefaultGLPrograms repeats that build on the same objects after the context is lost,
 * so pointers held elsewhere stay valid.
 */
#include "tovik/renderer/GLProgramCache.h"

#include <new>

#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/Shaders.h"

namespace tovik {

// Null until the first getInstance, and again after destroyInstance.
GLProgramCache* GLProgramCache::s_sharedGLProgramCache = nullptr;

namespace {

// A row of the table: addresses of the key and of the two source strings, read through when a
// program is built.
struct BuiltInProgram {
    const char* const* key;
    const char* const* vertex;
    const char* const* fragment;
};

// By type number. Pointers to the constants, since their values are only known at run time
// in other translation units.
const BuiltInProgram kBuiltInPrograms[GLProgramCache::kShaderType_MAX] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &tkPositionTextureColor_vert, &tkPositionTextureColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &tkPositionTextureColor_noMVP_vert,
     &tkPositionTextureColor_noMVP_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &tkPositionTextureColor_vert,
     &tkPositionTextureColorAlphaTest_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &tkPositionTextureColor_noMVP_vert,
     &tkPositionTextureColorAlphaTest_frag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &tkPositionColor_vert, &tkPositionColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &tkPositionTextureColor_noMVP_vert, &tkPositionColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &tkPositionTexture_vert, &tkPositionTexture_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &tkPositionTexture_uColor_vert,
     &tkPositionTexture_uColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &tkPositionTextureA8Color_vert,
     &tkPositionTextureA8Color_frag},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &tkPosition_uColor_vert, &tkPosition_uColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &tkPositionColorLengthTexture_vert,
     &tkPositionColorLengthTexture_frag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &tkLabel_vert, &tkLabelDistanceFieldNormal_frag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &tkLabel_vert, &tkLabelDistanceFieldGlow_frag},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &tkLabel_vert, &tkLabelNormal_frag},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &tkLabel_vert, &tkLabelOutline_frag},
    {&GLProgram::SHADER_3D_POSITION, &tk3D_PositionTex_vert, &tk3D_Color_frag},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, &tk3D_PositionTex_vert, &tk3D_ColorTex_frag},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &tk3D_SkinPositionTex_vert, &tk3D_ColorTex_frag},
};

}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (s_sharedGLProgramCache == nullptr) {
        // A failed nothrow allocation returns null here, and the built-ins are loaded only into a
        // cache that exists.
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
        if (s_sharedGLProgramCache != nullptr) {
            s_sharedGLProgramCache->loadDefaultGLPrograms();
        }
    }
    return s_sharedGLProgramCache;
}

void GLProgramCache::destroyInstance() {
    if (s_sharedGLProgramCache != nullptr) {
        GLProgramCache* cache = s_sharedGLProgramCache;
        // Cleared before the release, so the static never points at a cache being torn down.
        s_sharedGLProgramCache = nullptr;
        cache->release();
    }
}

void GLProgramCache::reloadDefaultGLPrograms() {
    if (s_sharedGLProgramCache == nullptr) {
        return;
    }
    for (int type = 0; type < kShaderType_MAX; ++type) {
        // Only types with a program under their key are rebuilt; a missing one is skipped.
        GLProgram* program = s_sharedGLProgramCache->getGLProgram(*kBuiltInPrograms[type].key);
        if (program != nullptr) {
            // forgetGLObjects comes first, so the rebuild starts from zero handles and an empty
            // uniform cache instead of deleting objects of the lost context.
            program->forgetGLObjects();
            s_sharedGLProgramCache->loadDefaultGLProgram(program, type);
        }
    }
}

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) {
        // Gives back the reference each program gained in addGLProgram.
        entry.second->release();
    }
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (int type = 0; type < kShaderType_MAX; ++type) {
        auto* program = new GLProgram();
        loadDefaultGLProgram(program, type);
        // addGLProgram retains the program, so the release after it leaves the cache's reference
        // as the one that keeps it.
        addGLProgram(program, *kBuiltInPrograms[type].key);
        program->release();
    }
}

void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    // Guards the table index, which runs from 0 to kShaderType_MAX - 1.
    if (program == nullptr || type < 0 || type >= kShaderType_MAX) {
        return;
    }
    // The built-in sources are known to compile; a failure would leave a program that draws
    // nothing useful, which the link step reports.
    program->initWithByteArrays(*kBuiltInPrograms[type].vertex, *kBuiltInPrograms[type].fragment);
    if (type == kShaderType_Position_uColor) {
        // Bound before link() so it takes effect, at the same location 0 as a_position.
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    }
    program->link();
    // After link, since built-in locations exist only in a linked program.
    program->updateUniforms();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it != _programs.end() ? it->second : nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    if (program == nullptr) {
        return;
    }
    // Retained before any release, so re-adding a program under its own key never drops its count
    // to zero between the two steps.
    program->retain();
    // emplace doesn't overwrite: when the key exists, added is false and the iterator points at
    // the old entry.
    auto [it, added] = _programs.emplace(key, program);
    if (!added) {
        GLProgram* previous = it->second;
        it->second = program;
        // The replaced program loses the cache's reference.
        previous->release();
    }
}

}  // namespace tovik
