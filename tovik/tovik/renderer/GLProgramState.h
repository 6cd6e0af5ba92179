#pragma once
// The values one user of a program gives its user uniforms and vertex attributes.
//
// A state holds, for each of its program's user uniforms, a value or a callback, and for each
// attribute a pointer description or a callback; apply() makes the program current, sets the
// built-in uniforms for a model-view matrix, enables and points the attributes and sends the
// uniform values (through the program's cache, so unchanged values cost no GL call). States of
// the built-in programs are shared through GLProgramStateCache. A state retains its program.

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "tovik/base/Ref.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Vec2.h"
#include "tovik/math/Vec3.h"
#include "tovik/math/Vec4.h"

namespace tovik {

class GLProgram;
struct Uniform;
struct VertexAttrib;

class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _glprogram(program) {}
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    // Sends the value (or calls the callback) for the uniform's GL type.
    void apply();

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setTexture(GLuint textureId, GLuint textureUnit);
    // Replaces (and destroys) an earlier callback.
    void setCallback(const Callback& callback);

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }

private:
    void dropCallback();

    Uniform* _uniform = nullptr;
    GLProgram* _glprogram = nullptr;
    bool _useCallback = false;
    union {
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
        Callback* callback;
    } _value{};
};

class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* attribute) : _vertexAttrib(attribute) {}
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    // An enabled value calls its callback or points the array at its stored data.
    void apply();
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    void setCallback(const Callback& callback);

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    void dropCallback();

    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    union {
        struct {
            GLint size;
            GLenum type;
            GLboolean normalized;
            GLsizei stride;
            GLvoid* pointer;
        } pointer;
        Callback* callback;
    } _value{};
};

class GLProgramState : public Ref {
public:
    // The shared state of the cached program under key; null for an unknown key.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key);

    // Retains the program and gives every attribute a disabled value and every user uniform a
    // zeroed one. True.
    bool init(GLProgram* program);

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    // The value of the named user uniform, or null.
    UniformValue* getUniformValue(const std::string& name);
    // Unknown names are ignored.
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformCallback(const std::string& name, const UniformValue::Callback& callback);
    // Points the named attribute at data (an offset into the bound array buffer, or client
    // memory) and enables it; unknown names are ignored.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);

    GLProgram* getGLProgram() const { return _glprogram; }
    // How many user uniforms the state holds values for; quad commands never batch a state
    // that holds any.
    size_t getUniformCount() const { return _uniforms.size(); }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

    GLProgramState() = default;
    ~GLProgramState() override;

private:
    // Re-reads the program's uniforms and the enabled attributes after a change.
    void refreshIfDirty();

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
};

}  // namespace tovik
