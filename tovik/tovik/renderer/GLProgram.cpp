/*
 * Compiles GLSL ES sources behind a precision line and a shared header of built-in uniform
 * declarations, links them with fixed attribute slots and records what the linked program exposes.
 * After link, updateUniforms looks up the built-in locations and sets the flags that decide which
 * of them setUniformsForBuiltins fills. Every setter goes through updateUniformLocation, a uthash
 * table keyed by location that holds a malloc'd copy of the bytes last sent, and calls the GL only
 * when those bytes change. The expected order is initWithByteArrays, link, updateUniforms, then
 * use before setting values; forgetGLObjects resets the state so the sequence can run again.
 */
#include "tovik/renderer/GLProgram.h"

#include <uthash.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovik/base/Log.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/RenderContext.h"

namespace tovik {

// One cached uniform value: the bytes last sent to a location.
struct UniformCacheEntry {
    // The uthash key; HASH_FIND_INT and HASH_ADD_INT look entries up by this field.
    GLint location;
    // A malloc'd copy owned by the entry and freed in clearUniformCache.
    void* value;
    unsigned bytes;
    UT_hash_handle hh;
};

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";

const char* GLProgram::UNIFORM_NAME_P_MATRIX = "TK_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "TK_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "TK_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "TK_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "TK_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "TK_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "TK_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "TK_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "TK_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "TK_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "TK_Texture3";

const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";

namespace {

// Declared ahead of every source, so each shader can use the built-ins without declaring them.
constexpr const char* kBuiltInHeader =
    "uniform mat4 TK_PMatrix;\n"
    "uniform mat4 TK_MVMatrix;\n"
    "uniform mat4 TK_MVPMatrix;\n"
    "uniform vec4 TK_Time;\n"
    "uniform vec4 TK_SinTime;\n"
    "uniform vec4 TK_CosTime;\n"
    "uniform vec4 TK_Random01;\n"
    "uniform sampler2D TK_Texture0;\n"
    "uniform sampler2D TK_Texture1;\n"
    "uniform sampler2D TK_Texture2;\n"
    "uniform sampler2D TK_Texture3;\n"
    "//TK INCLUDES END\n\n";

}  // namespace

GLProgram::~GLProgram() {
    if (_vertShader != 0) glDeleteShader(_vertShader);
    if (_fragShader != 0) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program != 0) GL::deleteProgram(_program);
    // The cache holds malloc'd memory that nothing else frees; the two maps free themselves.
    clearUniformCache();
    _userUniforms.clear();
    _vertexAttribs.clear();
}

void GLProgram::forgetGLObjects() {
    _program = _vertShader = _fragShader = 0;
    // Back to -1 so no built-in is sent until updateUniforms finds it again.
    for (GLint& location : _builtInUniforms) location = -1;
    _usesTime = _usesMVP = _usesMV = _usesP = _usesRandom = false;
    // The cache must go too: a rebuilt program starts with no values set, so keeping the old bytes
    // would make the setters skip values the new program never received.
    clearUniformCache();
    _userUniforms.clear();
    _vertexAttribs.clear();
}

bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    // A new program handle on each call; the shader handles are reset so a null source leaves 0
    // and isn't attached.
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;
    if (vertexSource != nullptr && !compileShader(&_vertShader, GL_VERTEX_SHADER, vertexSource)) {
        return false;
    }
    if (fragmentSource != nullptr && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        return false;
    }
    if (_vertShader != 0) glAttachShader(_program, _vertShader);
    if (_fragShader != 0) glAttachShader(_program, _fragShader);
    // Values cached for an earlier program must not count as already sent to this one.
    clearUniformCache();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (source == nullptr) {
        return false;
    }
    // GLSL ES gives fragment shaders no default float precision, so each source gets one: highp
    // for vertex shaders, mediump for fragment shaders.
    const char* precision = type == GL_VERTEX_SHADER ? "precision highp float;\n" : "precision mediump float;\n";
    // Three strings compiled as one: precision, the built-in uniform declarations, then the
    // caller's source, which sees the TK_ uniforms already declared.
    const GLchar* sources[] = {precision, kBuiltInHeader, source};
    *shader = glCreateShader(type);
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    // On failure the handle stays in *shader and nothing is logged; only the status is returned.
    return status == GL_TRUE;
}

void GLProgram::bindAttribLocation(const std::string& name, GLuint index) const {
    // The binding takes effect at the next link, not immediately.
    glBindAttribLocation(_program, index, name.c_str());
}

GLint GLProgram::getUniformLocation(const std::string& name) const {
    return glGetUniformLocation(_program, name.c_str());
}

// Called at the start of link(), since attribute bindings are read only when the program links.
void GLProgram::bindPredefinedVertexAttribs() {
    bindAttribLocation(ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION);
    bindAttribLocation(ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR);
    bindAttribLocation(ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD);
    bindAttribLocation(ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL);
}

bool GLProgram::link() {
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    // Run before the status check, so both maps are refilled on every link, failed or not.
    parseVertexAttribs();
    parseUniforms();
    // An attached shader marked for deletion is freed by the GL only once detached, so the linked
    // program keeps working without these handles.
    if (_vertShader != 0) glDeleteShader(_vertShader);
    if (_fragShader != 0) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (status != GL_TRUE) {
        // A program that doesn't link draws nothing; say why, once, and let the caller decide.
        GLint length = 0;
        glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
        // At least one byte, so data() is a valid empty string when the GL reports no log.
        std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
        if (length > 0) glGetProgramInfoLog(_program, length, nullptr, text.data());
        log("ERROR: Failed to link program: %i\n%s", static_cast<int>(_program), text.data());
        return false;
    }
    return true;
}

void GLProgram::parseVertexAttribs() {
    _vertexAttribs.clear();
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    if (count <= 0) return;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) return;
    // One byte more than the longest name, forced to zero after each read, so the name is always
    // terminated.
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        VertexAttrib attribute;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, nullptr, &attribute.size, &attribute.type,
                          name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        attribute.name = name.data();
        // Asked by name rather than taking i, since a position in the active list isn't a
        // location; with the fixed bindings, a_position gives 0, a_color 1 and so on.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        // Keyed by name; a later entry with the same name replaces an earlier one.
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms() {
    _userUniforms.clear();
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    if (count <= 0) return;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) return;
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        Uniform uniform;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, nullptr, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        // Built-ins are found separately by updateUniforms, so they never enter the user map.
        if (std::strncmp(name.data(), "TK_", 3) == 0) {
            continue;
        }
        // An array is reported as "name[0]"; states address it by its bare name.
        if (uniform.size > 1 && maxLength > 3) {
            // Example: "u_lights[0]" with size 4 becomes "u_lights", and the lookup below then
            // gives the location of element 0.
            if (char* bracket = std::strrchr(name.data(), '[')) *bracket = '\0';
        }
        uniform.name = name.data();
        uniform.location = glGetUniformLocation(_program, name.data());
        // Empties the GL error queue so an error raised by these queries isn't picked up by a
        // later glGetError check.
        while (glGetError() != GL_NO_ERROR) {
        }
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::updateUniforms() {
    // Same order as the UNIFORM_ enum, which indexes _builtInUniforms.
    static const char* const names[UNIFORM_MAX] = {
        UNIFORM_NAME_P_MATRIX, UNIFORM_NAME_MV_MATRIX, UNIFORM_NAME_MVP_MATRIX, UNIFORM_NAME_TIME,
        UNIFORM_NAME_SIN_TIME, UNIFORM_NAME_COS_TIME,  UNIFORM_NAME_RANDOM01,   UNIFORM_NAME_SAMPLER0,
        UNIFORM_NAME_SAMPLER1, UNIFORM_NAME_SAMPLER2,  UNIFORM_NAME_SAMPLER3,
    };
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        // Every source declares all eleven built-ins through kBuiltInHeader, but the GL drops
        // uniforms a shader never reads, so -1 here means this shader doesn't use that built-in.
        _builtInUniforms[i] = glGetUniformLocation(_program, names[i]);
    }
    _usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;
    // glUniform writes to the current program, so this one is made current before the samplers are
    // set.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        // Sampler n reads texture unit n, so TK_Texture1 gets 1; the values go through the cache
        // and count as sent.
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

void GLProgram::use() { GL::useProgram(_program); }

// Worked case: the first call for location 5 with 4 bytes stores a copy and returns true; the same
// 4 bytes again return false; 8 different bytes reallocate the copy and return true.
bool GLProgram::updateUniformLocation(GLint location, const void* data, unsigned bytes) {
    if (location < 0) {
        return false;
    }
    UniformCacheEntry* entry = nullptr;
    HASH_FIND_INT(_uniformCache, &location, entry);
    if (entry == nullptr) {
        entry = static_cast<UniformCacheEntry*>(std::malloc(sizeof(UniformCacheEntry)));
        void* copy = std::malloc(bytes);
        if (entry == nullptr || copy == nullptr) {
            std::exit(-1);  // the cache can't go on without its memory
        }
        std::memcpy(copy, data, bytes);
        entry->location = location;
        entry->value = copy;
        entry->bytes = bytes;
        HASH_ADD_INT(_uniformCache, location, entry);
        return true;
    }
    // Same size and same bytes: nothing to send.
    if (entry->bytes == bytes && std::memcmp(entry->value, data, bytes) == 0) {
        return false;
    }
    if (entry->bytes != bytes) {
        // The size changes when one location is given a different count, for example a 4fv call
        // with count 1 and then count 2 (16 then 32 bytes).
        void* resized = std::realloc(entry->value, bytes);
        if (resized == nullptr) {
            std::exit(-1);
        }
        entry->value = resized;
        entry->bytes = bytes;
    }
    // Copied only after the buffer has been sized to match.
    std::memcpy(entry->value, data, bytes);
    return true;
}

void GLProgram::clearUniformCache() {
    UniformCacheEntry* entry = nullptr;
    UniformCacheEntry* next = nullptr;
    // HASH_ITER keeps the next pointer ahead, so the current entry can be deleted inside the loop.
    HASH_ITER(hh, _uniformCache, entry, next) {
        HASH_DEL(_uniformCache, entry);
        // The value copy first, then the entry that points to it.
        std::free(entry->value);
        std::free(entry);
    }
    _uniformCache = nullptr;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    // The GL call runs only when the cache reports a change; a negative location skips both the
    // cache and the GL.
    if (updateUniformLocation(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat values[2] = {f1, f2};
    if (updateUniformLocation(location, values, sizeof(values))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat values[3] = {f1, f2, f3};
    if (updateUniformLocation(location, values, sizeof(values))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat values[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, values, sizeof(values))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count) {
    // count vec4 values at 16 bytes each, so count 3 compares 48 bytes.
    if (updateUniformLocation(location, values, sizeof(GLfloat) * 4 * count)) {
        glUniform4fv(location, static_cast<GLsizei>(count), values);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned count) {
    // 64 bytes per matrix of 16 floats; count 2 compares 128 bytes.
    if (updateUniformLocation(location, matrices, sizeof(GLfloat) * 16 * count)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

void GLProgram::setUniformsForBuiltins() {
    // Takes the matrix on top of the render context's model-view stack.
    setUniformsForBuiltins(RenderContext::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

// The values go to whichever program is current, as glUniform requires, so use() must come first.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    RenderContext* context = RenderContext::get();
    const Mat4 projection = context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    if (_usesP) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_usesMV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_usesMVP) {
        Mat4 modelViewProjection;
        // Projection times model-view, so a vertex is transformed by model-view first.
        Mat4::multiply(projection, modelView, &modelViewProjection);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }
    if (_usesTime) {
        // Seconds from frame count times frame interval: 120 frames at 1/60 s give 2.0.
        const float time = static_cast<float>(context->getTotalFrames() * context->getAnimationInterval());
        // With time 2.0, TK_Time is (0.2, 2, 4, 8), TK_SinTime is (0.25, 0.5, 1, sin 2) and
        // TK_CosTime is (0.25, 0.5, 1, cos 2).
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }
    if (_usesRandom) {
        // Drawn one by one so the order of rand() calls is fixed.
        const float x = static_cast<float>(std::rand()) / 2147483648.0f;
        const float y = static_cast<float>(std::rand()) / 2147483648.0f;
        const float z = static_cast<float>(std::rand()) / 2147483648.0f;
        const float w = static_cast<float>(std::rand()) / 2147483648.0f;
        // Four new draws on each call, so the cache rarely suppresses this upload.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

std::string GLProgram::getDescription() const {
    char text[160];
    // snprintf truncates to the 160-byte buffer; the address is printed as at least eight hex
    // digits.
    std::snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

}  // namespace tovik
