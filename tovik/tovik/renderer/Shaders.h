#pragma once
// The GLSL ES 1.0 sources of the 18 built-in programs (GLProgramCache builds them). Each source
// is compiled after a precision line and the declarations of the built-in "TK_" uniforms, which
// GLProgram puts in front of it.

namespace tovik {

extern const char* tkPositionTextureColor_vert;
extern const char* tkPositionTextureColor_frag;
extern const char* tkPositionTextureColor_noMVP_vert;
extern const char* tkPositionTextureColor_noMVP_frag;
extern const char* tkPositionTextureColorAlphaTest_frag;
extern const char* tkPositionColor_vert;
extern const char* tkPositionColor_frag;
extern const char* tkPositionTexture_vert;
extern const char* tkPositionTexture_frag;
extern const char* tkPositionTexture_uColor_vert;
extern const char* tkPositionTexture_uColor_frag;
extern const char* tkPositionTextureA8Color_vert;
extern const char* tkPositionTextureA8Color_frag;
extern const char* tkPosition_uColor_vert;
extern const char* tkPosition_uColor_frag;
extern const char* tkPositionColorLengthTexture_vert;
extern const char* tkPositionColorLengthTexture_frag;
extern const char* tkLabel_vert;
extern const char* tkLabelDistanceFieldNormal_frag;
extern const char* tkLabelDistanceFieldGlow_frag;
extern const char* tkLabelNormal_frag;
extern const char* tkLabelOutline_frag;
extern const char* tk3D_PositionTex_vert;
extern const char* tk3D_SkinPositionTex_vert;
extern const char* tk3D_Color_frag;
extern const char* tk3D_ColorTex_frag;

}  // namespace tovik
