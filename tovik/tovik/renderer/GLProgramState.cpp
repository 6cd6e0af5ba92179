/*
 * Holds the values a program's user uniforms and vertex attributes get, and sends them to GL.
 * UniformValue and VertexAttribValue each keep either plain data in a union or a heap-allocated
 * callback, and _useCallback says which member is live. Because of that, every setter, the copy
 * assignment and the destructor go through dropCallback, so each object deletes only the callback
 * it allocated itself. GLProgramState::init builds one value per attribute (by name) and per
 * uniform (by location, with a name-to-location index) and marks the state dirty. refreshIfDirty
 * then rebinds the uniforms and rebuilds the enabled-attribute bit mask before applyGLProgram or
 * applyAttributes use them.
 */
#include "tovik/renderer/GLProgramState.h"

#include <cstring>

#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramCache.h"
#include "tovik/renderer/GLProgramStateCache.h"
#include "tovik/renderer/GLStateCache.h"

namespace tovik {

// --- UniformValue ---

UniformValue::UniformValue(const UniformValue& other) { *this = other; }

UniformValue& UniformValue::operator=(const UniformValue& other) {
    // The self check matters: without it, dropCallback would delete the callback that is about to
    // be copied from.
    if (this == &other) {
        return *this;
    }
    // Any callback held before is freed first, since the union member is overwritten below.
    dropCallback();
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    _useCallback = other._useCallback;
    if (_useCallback) {
        // Each copy gets its own heap Callback, so both destructors can delete theirs.
        _value.callback = new Callback(*other._value.callback);
    } else {
        // The union does not record which member was last set, so all of it is copied (the
        // 16-float matrix, 64 bytes, is the largest member).
        std::memcpy(&_value, &other._value, sizeof(_value));
    }
    return *this;
}

UniformValue::~UniformValue() { dropCallback(); }

void UniformValue::dropCallback() {
    // The flag is cleared along with the pointer, so a second call does nothing.
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

void UniformValue::apply() {
    // A value made by the default constructor has no uniform or program and sends nothing.
    if (_uniform == nullptr || _glprogram == nullptr) {
        return;
    }
    // A callback takes priority over any stored data.
    if (_useCallback) {
        (*_value.callback)(_glprogram, _uniform);
        return;
    }
    // The uniform's GL type decides which union member is read. The setters do not check that
    // type, so for example setFloat on a GL_FLOAT_VEC4 uniform sends that float followed by
    // whatever the union already held.
    const GLint location = _uniform->location;
    switch (_uniform->type) {
        // A sampler takes the unit number as its value, and the texture is bound on that unit
        // through the state cache.
        case GL_SAMPLER_2D:
            _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
            break;
        case GL_INT:
            _glprogram->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                                 _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        // Other types, such as booleans or 3x3 matrices, send nothing here.
        default:
            break;
    }
}

void UniformValue::setInt(int value) {
    // The callback is dropped before the union is written, because the union shares storage with
    // the callback pointer.
    dropCallback();
    _value.intValue = value;
}

void UniformValue::setFloat(float value) {
    dropCallback();
    _value.floatValue = value;
}

void UniformValue::setVec2(const Vec2& value) {
    dropCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value) {
    dropCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value) {
    dropCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value) {
    dropCallback();
    // Copies all 16 floats of the matrix.
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    dropCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

void UniformValue::setCallback(const Callback& callback) {
    dropCallback();
    // The function is copied onto the heap and owned by this value until dropCallback.
    _value.callback = new Callback(callback);
    _useCallback = true;
}

// --- VertexAttribValue ---

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other) { *this = other; }

// Same ownership rules as UniformValue's copy: a deep-copied callback, otherwise the raw union.
VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other) {
    if (this == &other) {
        return *this;
    }
    dropCallback();
    _vertexAttrib = other._vertexAttrib;
    _enabled = other._enabled;
    _useCallback = other._useCallback;
    if (_useCallback) {
        _value.callback = new Callback(*other._value.callback);
    } else {
        std::memcpy(&_value, &other._value, sizeof(_value));
    }
    return *this;
}

VertexAttribValue::~VertexAttribValue() { dropCallback(); }

void VertexAttribValue::dropCallback() {
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

void VertexAttribValue::apply() {
    // An attribute that was never given a pointer or a callback stays disabled and is skipped.
    if (!_enabled || _vertexAttrib == nullptr) {
        return;
    }
    if (_useCallback) {
        (*_value.callback)(_vertexAttrib);
    } else {
        // By standard GL rules, the pointer is an offset into the bound GL_ARRAY_BUFFER if one is
        // bound, and client memory otherwise.
        glVertexAttribPointer(_vertexAttrib->index, _value.pointer.size, _value.pointer.type,
                              _value.pointer.normalized, _value.pointer.stride, _value.pointer.pointer);
    }
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    dropCallback();
    _value.pointer.size = size;
    _value.pointer.type = type;
    _value.pointer.normalized = normalized;
    _value.pointer.stride = stride;
    _value.pointer.pointer = pointer;
    // Setting a pointer is what enables the attribute and puts its index into the state's flags.
    _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback) {
    dropCallback();
    _value.callback = new Callback(callback);
    _useCallback = true;
    _enabled = true;
}

// --- GLProgramState ---

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key) {
    // Asking for a program also creates the program cache on first use. The state returned is the
    // shared one held by GLProgramStateCache, and no reference is added for the caller.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
    if (program == nullptr) {
        return nullptr;
    }
    return GLProgramStateCache::getInstance()->getGLProgramState(program);
}

GLProgramState::~GLProgramState() {
    if (_glprogram != nullptr) {
        // Releases the single reference taken in init.
        _glprogram->release();
    }
}

bool GLProgramState::init(GLProgram* program) {
    // Retaining before releasing keeps the program alive when init is called again with the same
    // program, as GLProgramStateCache::reloadAll does.
    if (program != nullptr) program->retain();
    if (_glprogram != nullptr) _glprogram->release();
    _glprogram = program;
    // Re-initialising throws away every value and callback set before.
    _attributes.clear();
    _uniforms.clear();
    _uniformsByName.clear();
    if (_glprogram == nullptr) {
        return true;
    }
    for (auto& entry : _glprogram->getVertexAttribs()) {
        // Each attribute starts disabled.
        _attributes.emplace(entry.first, VertexAttribValue(_glprogram->getVertexAttrib(entry.first)));
    }
    for (auto& entry : _glprogram->getUniforms()) {
        Uniform* uniform = _glprogram->getUniform(entry.first);
        // Uniform values are keyed by location and start zeroed; _uniformsByName maps each name to
        // its location.
        _uniforms.emplace(uniform->location, UniformValue(uniform, _glprogram));
        _uniformsByName[entry.first] = uniform->location;
    }
    // Forces the next apply to rebuild the attribute flags.
    _uniformAttributeValueDirty = true;
    return true;
}

void GLProgramState::apply(const Mat4& modelView) {
    // The program has to be made current before applyUniforms sends values to it.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (_glprogram == nullptr) {
        return;
    }
    refreshIfDirty();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// Looks each uniform up again by name, because the program's Uniform objects may differ after a
// rebuild. It also sets one bit per enabled attribute index: for example, indices 0 and 2 give
// 0b101 (5).
void GLProgramState::refreshIfDirty() {
    if (!_uniformAttributeValueDirty || _glprogram == nullptr) {
        return;
    }
    for (auto& entry : _uniformsByName) {
        auto value = _uniforms.find(entry.second);
        if (value != _uniforms.end()) {
            value->second.setUniform(_glprogram->getUniform(entry.first));
        }
    }
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        if (entry.second.isEnabled() && entry.second.getVertexAttrib() != nullptr) {
            _vertexAttribsFlags |= 1u << entry.second.getVertexAttrib()->index;
        }
    }
    _uniformAttributeValueDirty = false;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    auto attribute = _attributes.find(name);
    if (attribute == _attributes.end()) {
        return;
    }
    attribute->second.setPointer(size, type, normalized, stride, pointer);
    // The set of enabled attributes may have changed, so the flags are stale.
    _uniformAttributeValueDirty = true;
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    refreshIfDirty();
    // With no enabled attributes, the GL array switches are left exactly as they were.
    if (_vertexAttribsFlags == 0) {
        return;
    }
    // Passing false leaves enabling the arrays to the caller; MeshCommand does this inside a VAO.
    if (applyAttribFlags) {
        GL::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

void GLProgramState::applyUniforms() {
    // There is no program check here, because each value checks its own uniform and program.
    for (auto& entry : _uniforms) {
        entry.second.apply();
    }
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    auto location = _uniformsByName.find(name);
    if (location == _uniformsByName.end()) {
        return nullptr;
    }
    // Two lookups: first name to location, then location to value.
    auto value = _uniforms.find(location->second);
    return value != _uniforms.end() ? &value->second : nullptr;
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value) {
    if (UniformValue* uniform = getUniformValue(name)) {
        uniform->setVec4(value);
    }
}

void GLProgramState::setUniformCallback(const std::string& name, const UniformValue::Callback& callback) {
    if (UniformValue* uniform = getUniformValue(name)) {
        uniform->setCallback(callback);
    }
}

}  // namespace tovik
