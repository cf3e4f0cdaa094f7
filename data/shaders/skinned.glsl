// A skinned mesh: the position and normal blended from the four bones of
// the palette that the vertex names (indices in texture set 1, weights in
// set 2), then transformed. The palette "boneMats" is applied to a row
// vector; at most 30 entries, and every index is clamped into them, so a
// larger skeleton never reads past the palette.
// A lit program names its light before it includes this text (each loads
// and consumes "dlightPos" in both stages, "dlightColor", "ambient" and
// "specularPower" in the pixel stage):
//   OBJECT_LIGHT  the light in the mesh's own space (lit, dissolve)
//   VIEW_LIGHT    the light in view space (depth)
// Between the stages: set 0 the texture set, 2 the normal in the light's
// space, 3 the view-space position, 4 the view-space normal.
#include "common.glsl"

#if defined(OBJECT_LIGHT) || defined(VIEW_LIGHT)
#define SKINNED_LIT 1
#endif

#ifdef VERTEX_SHADER
const int palette_size = 30;
uniform mat4 boneMats[palette_size];
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
in vec4 a_texcoord1;
in vec4 a_texcoord2;
#ifdef SKINNED_LIT
uniform mat4 view_matrix;
uniform mat4 normal_matrix;
uniform vec4 dlightPos;
#endif

void vs_main() {
    vec4 p = vec4(a_position, 1.0);
    vec4 blended = vec4(0.0);
    vec3 normal = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        // An index outside the palette reads its nearest end, never past it.
        int bone = clamp(int(a_texcoord1[i]), 0, palette_size - 1);
        blended += (p * boneMats[bone]) * a_texcoord2[i];
        normal += (a_normal * mat3(boneMats[bone])) * a_texcoord2[i];
    }
    pass_vertex(blended.xyz, a_texcoord0);
#ifdef SKINNED_LIT
    vec4 place = vec4(blended.xyz, 1.0);
#ifdef OBJECT_LIGHT
    vec3 n = normalize(normal);
#else
    vec3 n = normalize(mat3(normal_matrix) * normal);
#endif
    gl_TexCoord[2] = vec4(n, 0.0);
    gl_TexCoord[3] = view_matrix * place;
#ifdef OBJECT_LIGHT
    gl_TexCoord[4] = vec4(normalize(mat3(normal_matrix) * normal), 0.0);  // the view-space normal, handed on
#endif
    // Lit per vertex, for the fixed-function pixel stage.
    gl_FrontColor = vec4(vec3(max(dot(n, -dlightPos.xyz), 0.0)), 1.0);
#endif
}
#endif

#ifdef PIXEL_SHADER
#ifdef SKINNED_LIT
uniform vec4 dlightPos;
uniform vec4 dlightColor;
uniform vec4 ambient;
uniform float specularPower;
// The base texture alone (the vertex colour is the fixed-function fallback's light).
vec4 base_texel() { return texture(tex0, gl_TexCoord[0].xy); }
// The base texture lit: ambient, the light's diffuse share and a sheen
// where the surface faces the light squarely.
vec4 skinned_lit(vec4 base) {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    float diffuse = max(dot(n, -dlightPos.xyz), 0.0);
    vec3 colour = base.rgb * (ambient.rgb + dlightColor.rgb * diffuse) + dlightColor.rgb * pow(diffuse, specularPower);
    return vec4(colour, base.a);
}
#endif
#endif
