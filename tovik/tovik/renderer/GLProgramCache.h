#pragma once
// The 18 built-in programs, built and linked once (on the first getInstance, with a GL context
// current) and handed out by key. The cache holds one reference to each program.

#include <string>
#include <unordered_map>

#include "tovik/base/Ref.h"

namespace tovik {

class GLProgram;

class GLProgramCache : public Ref {
public:
    // The built-in programs, by type number.
    enum {
        kShaderType_PositionTextureColor,
        kShaderType_PositionTextureColor_noMVP,
        kShaderType_PositionTextureColorAlphaTest,
        kShaderType_PositionTextureColorAlphaTestNoMV,
        kShaderType_PositionColor,
        kShaderType_PositionColor_noMVP,
        kShaderType_PositionTexture,
        kShaderType_PositionTexture_uColor,
        kShaderType_PositionTextureA8Color,
        kShaderType_Position_uColor,
        kShaderType_PositionLengthTexureColor,
        kShaderType_LabelDistanceFieldNormal,
        kShaderType_LabelDistanceFieldGlow,
        kShaderType_LabelNormal,
        kShaderType_LabelOutline,
        kShaderType_3DPosition,
        kShaderType_3DPositionTex,
        kShaderType_3DSkinPositionTex,
        kShaderType_MAX,
    };

    static GLProgramCache* getInstance();
    static void destroyInstance();
    // After a change of GL context: builds every cached program again in the current context,
    // keeping the program objects, so states and nodes holding them stay valid. Nothing
    // happens while no cache exists.
    static void reloadDefaultGLPrograms();

    // The program stored under key, or null.
    GLProgram* getGLProgram(const std::string& key) const;

    // Compiles and links the built-in program of `type` into `program`; other types do nothing.
    void loadDefaultGLProgram(GLProgram* program, int type);

private:
    GLProgramCache() = default;
    ~GLProgramCache() override;
    void loadDefaultGLPrograms();
    // Stores (and retains) a program under key, releasing one stored there before.
    void addGLProgram(GLProgram* program, const std::string& key);

    std::unordered_map<std::string, GLProgram*> _programs;

    static GLProgramCache* s_sharedGLProgramCache;
};

}  // namespace tovik
