#pragma once
// One linked GLSL ES 1.0 program.
//
// Linking binds the engine's fixed attribute locations (position 0, colour 1, texture
// coordinate 2, normal 3), then the program records its active attributes and its "user"
// uniforms (every uniform whose name doesn't start with "TK_"). updateUniforms finds the
// built-in "TK_" uniforms, which setUniformsForBuiltins fills from the director's matrices and
// clock. Every uniform value goes through a cache of the bytes last sent per location, so a value
// that doesn't change costs one comparison and no GL call; the cache lives in the program and is
// shared by every program state that uses it.

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>

#include "tovik/base/Ref.h"
#include "tovik/math/Mat4.h"

namespace tovik {

struct Uniform {
    GLint location = -1;
    GLint size = 0;  // the array length
    GLenum type = 0;
    std::string name;
};

struct VertexAttrib {
    GLuint index = 0;  // the location
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

struct UniformCacheEntry;

class GLProgram : public Ref {
public:
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_NORMAL = 3,
    };
    // The built-in uniform locations, in the order of _builtInUniforms.
    enum {
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* SHADER_NAME_POSITION_COLOR;
    static const char* SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE;
    static const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* SHADER_NAME_POSITION_U_COLOR;
    static const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* SHADER_NAME_LABEL_NORMAL;
    static const char* SHADER_NAME_LABEL_OUTLINE;
    static const char* SHADER_3D_POSITION;
    static const char* SHADER_3D_POSITION_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_TEXTURE;

    static const char* UNIFORM_NAME_P_MATRIX;
    static const char* UNIFORM_NAME_MV_MATRIX;
    static const char* UNIFORM_NAME_MVP_MATRIX;
    static const char* UNIFORM_NAME_TIME;
    static const char* UNIFORM_NAME_SIN_TIME;
    static const char* UNIFORM_NAME_COS_TIME;
    static const char* UNIFORM_NAME_RANDOM01;
    static const char* UNIFORM_NAME_SAMPLER0;
    static const char* UNIFORM_NAME_SAMPLER1;
    static const char* UNIFORM_NAME_SAMPLER2;
    static const char* UNIFORM_NAME_SAMPLER3;

    static const char* ATTRIBUTE_NAME_POSITION;
    static const char* ATTRIBUTE_NAME_COLOR;
    static const char* ATTRIBUTE_NAME_TEX_COORD;
    static const char* ATTRIBUTE_NAME_NORMAL;

    GLProgram() = default;
    ~GLProgram() override;

    // Creates the program and compiles and attaches each source that isn't null; false at the
    // first compile failure. Doesn't link.
    bool initWithByteArrays(const char* vertexSource, const char* fragmentSource);
    // Forgets the program, its shaders and everything read from them without deleting them, for
    // when the context that made them is gone; the program can then be built again.
    void forgetGLObjects();
    // Binds the fixed attribute locations, links and records attributes and user uniforms; the
    // shaders are deleted afterwards. False, with the GL's log logged, when linking fails.
    bool link();
    // Finds the built-in uniforms and points the samplers at texture units 0 to 3.
    void updateUniforms();

    void bindAttribLocation(const std::string& name, GLuint index) const;
    GLint getUniformLocation(const std::string& name) const;

    // The recorded user uniform or attribute, or null.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

    void use();

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned count);

    // The built-ins from the director's current model-view matrix, or from `modelView`.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // Whether `bytes` bytes at `data` differ from what was last sent to `location` (and stores
    // them when they do); a negative location is never sent nor cached.
    bool updateUniformLocation(GLint location, const void* data, unsigned bytes);

    GLuint getProgram() const { return _program; }
    GLint getBuiltInUniformLocation(int which) const { return _builtInUniforms[which]; }
    std::string getDescription() const;

private:
    bool compileShader(GLuint* shader, GLenum type, const char* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    void clearUniformCache();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    UniformCacheEntry* _uniformCache = nullptr;
    bool _usesTime = false;
    bool _usesMVP = false;
    bool _usesMV = false;
    bool _usesP = false;
    bool _usesRandom = false;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
};

}  // namespace tovik
