/*
 * GLSL sources for the built-in programs, kept as raw string literals. Three private sources (a
 * textured-and-coloured vertex shader, a textured-and-coloured fragment shader and a plain colour
 * fragment shader) are shared by several exported names, so one edit there changes every program
 * that uses it. The other exported names each own their text. None of the sources declares
 * TK_MVPMatrix, TK_PMatrix or TK_Texture0; they compile only once those declarations are put in
 * front of them.
 */
#include "tovik/renderer/Shaders.h"

namespace tovik {

namespace {

// Position by the full model-view-projection, colour and texture coordinate passed on.
constexpr const char* kPositionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TK_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The vertex colour scales the texel channel by channel, so an opaque white vertex colour shows
// the texture unchanged and a vertex alpha of 0.5 halves the texel's alpha.
constexpr const char* kPositionTextureColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(TK_Texture0, v_texCoord);
}
)";

// The interpolated colour as it stands.
constexpr const char* kColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

}  // namespace

// The exported names below point at one shared string, so a change to kPositionTextureColorVert
// also reaches the label, A8 and plain textured programs.
const char* tkPositionTextureColor_vert = kPositionTextureColorVert;
const char* tkPositionTextureColor_frag = kPositionTextureColorFrag;
// Labels use the plain textured vertex stage. Only their fragment stages differ.
const char* tkLabel_vert = kPositionTextureColorVert;
const char* tkPositionTextureA8Color_vert = kPositionTextureColorVert;
// The world-space program differs only in its vertex stage, which is why it can reuse the ordinary
// textured fragment source.
const char* tkPositionTextureColor_noMVP_frag = kPositionTextureColorFrag;
// One colour fragment source serves two programs. tkPositionColor_vert passes a per-vertex colour
// into v_fragmentColor, and tkPosition_uColor_vert passes the uniform u_color into the same
// varying.
const char* tkPositionColor_frag = kColorFrag;
const char* tkPosition_uColor_frag = kColorFrag;

// Vertices arrive already in world space: only the projection applies.
const char* tkPositionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TK_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The threshold is tested against the texel's alpha alone, before the vertex colour is applied.
// With TK_alpha_value 0.5, a texel of alpha 0.5 is discarded and one of 0.51 is kept, whatever the
// vertex alpha.
const char* tkPositionTextureColorAlphaTest_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float TK_alpha_value;

void main()
{
    vec4 texColor = texture2D(TK_Texture0, v_texCoord);
    // Fragments at or below the threshold are cut out, so they leave no depth or stencil mark.
    if (texColor.a <= TK_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Untextured geometry with one colour per vertex, paired with tkPositionColor_frag, which outputs
// the interpolated colour.
const char* tkPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = TK_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Texture only, with no colour attribute. The fragment stage below samples the texture with
// nothing to modulate it.
const char* tkPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TK_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Output is the texel exactly as sampled, alpha included.
const char* tkPositionTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(TK_Texture0, v_texCoord);
}
)";

// The vertex stage matches tkPositionTexture_vert. The tint comes from the uniform u_color in the
// fragment stage, so one value tints the whole draw.
const char* tkPositionTexture_uColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TK_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// u_color multiplies every texel, so opaque white leaves the texture as it is and (1, 0, 0, 1)
// keeps only the red channel.
const char* tkPositionTexture_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(TK_Texture0, v_texCoord) * u_color;
}
)";

// Alpha-only textures (glyph atlases): the texel gives coverage, the vertex gives colour.
const char* tkPositionTextureA8Color_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(TK_Texture0, v_texCoord).a);
}
)";

// gl_PointSize only matters when points are drawn, so u_pointSize is ignored for lines and
// triangles. u_color goes into v_fragmentColor so that the shared colour fragment source can read
// it.
const char* tkPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = TK_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Antialiased lines and dots: a_texcoord runs from -1 to 1 across the shape and everything
// outside the unit circle is cut away.
const char* tkPositionColorLengthTexture_vert = R"(
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = TK_MVPMatrix * a_position;
}
)";

// step(0.0, 1.0 - length) is 1 inside or on the unit circle and 0 outside. At (0.6, 0.8) the
// length is 1 and the fragment keeps its colour. At (1, 1) the length is about 1.41 and the output
// is all zero, which is transparent but not discarded. This works because the vertex stage already
// multiplied rgb by alpha.
const char* tkPositionColorLengthTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha holds a distance value. smoothstep turns the band from 0.46 to 0.54 into an
// edge ramp: 0.46 or below gives 0, 0.54 or above gives 1, and 0.5 gives 0.5. u_textColor's alpha
// then scales that ramp.
const char* tkLabelDistanceFieldNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(TK_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// alpha blends from u_effectColor outside the glyph to u_textColor inside. mu reaches further out
// through sqrt, which keeps the glow visible where alpha is 0. For example, dist 0.36 gives sqrt
// 0.6, and smoothstep(0.5, 1.0, 0.6) is about 0.104, so the glow shows there at that alpha in the
// effect colour.
const char* tkLabelDistanceFieldGlow_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(TK_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// Plain rasterised glyphs: the texel's alpha is the coverage, and u_textColor supplies the colour
// and scales that coverage.
const char* tkLabelNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(TK_Texture0, v_texCoord).a);
}
)";

// Outlined glyphs: the glyph's coverage in alpha, the outline's in red.
const char* tkLabelOutline_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(TK_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// Model textures have their origin at the bottom: flip the coordinate.
const char* tk3D_PositionTex_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    gl_Position = TK_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Every joint takes three consecutive vec4 rows of the palette, so blend index 2 reads rows 6, 7
// and 8. The first weight is always applied; the other three are added only when above zero. Each
// row is dotted with (x, y, z, 1), and w stays 1.
const char* tk3D_SkinPositionTex_vert = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

const int SKINNING_JOINT_COUNT = 60;
// Three rows of a 3x4 matrix per joint.
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying mediump vec2 TextureCoordOut;

vec4 getPosition()
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    vec4 row1 = u_matrixPalette[matrixIndex] * blendWeight;
    vec4 row2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    vec4 row3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[1]) * 3;
        row1 += u_matrixPalette[matrixIndex] * blendWeight;
        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
    }
    blendWeight = a_blendWeight[2];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[2]) * 3;
        row1 += u_matrixPalette[matrixIndex] * blendWeight;
        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
    }
    blendWeight = a_blendWeight[3];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[3]) * 3;
        row1 += u_matrixPalette[matrixIndex] * blendWeight;
        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
    }

    vec4 position = vec4(a_position, 1.0);
    vec4 skinned;
    skinned.x = dot(position, row1);
    skinned.y = dot(position, row2);
    skinned.z = dot(position, row3);
    skinned.w = position.w;
    return skinned;
}

void main()
{
    gl_Position = TK_MVPMatrix * getPosition();
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// A flat colour from the uniform, with no texture and no per-vertex input.
const char* tk3D_Color_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Reads TextureCoordOut, which the 3D vertex stages have already flipped vertically, and tints the
// texel by u_color.
const char* tk3D_ColorTex_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(TK_Texture0, TextureCoordOut) * u_color;
}
)";

}  // namespace tovik
