// A mesh lit by the directional light. A program names what its technique
// loads before it includes this text; every constant a technique loads is
// consumed, since the compiler drops what a stage does not use and a dropped
// constant could neither be set nor read back.
//   WORLD_LIGHT  the shared set-up: "proj_matrix", "world_matrix", the
//                world-space "dlightPos" and "ambient" in the vertex stage
//   VIEW_LIGHT   the direct-light technique: the view-space "dlightPos" and
//                "specularPower" in the vertex stage, which then lights each
//                vertex for the fixed-function pixel stage
//   CLOUD_TIME   the cloud layer's "cloudTime"
// Between the stages: set 0 and 1 the texture sets, 2 the view-space
// normal, 3 the view-space position, 4 to 7 what the set-up hands on.
// Light: "dlightPos" is the direction the light travels, so a surface facing
// it has N . -L = 1; the texts ignore the fourth component of "ambient".
#include "common.glsl"

#ifdef VERTEX_SHADER
uniform mat4 view_matrix;
uniform mat4 normal_matrix;
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
in vec2 a_texcoord1;
#ifdef WORLD_LIGHT
uniform mat4 proj_matrix;
uniform mat4 world_matrix;
uniform vec4 dlightPos;
uniform vec4 ambient;
#endif
#ifdef VIEW_LIGHT
uniform vec4 dlightPos;
uniform float specularPower;
#endif
#ifdef CLOUD_TIME
uniform float cloudTime;
#endif

void vs_main() {
    vec4 p = vec4(a_position, 1.0);
    gl_Position = view_proj_matrix * p;
    gl_TexCoord[0] = vec4(a_texcoord0, 0.0, 1.0);
    gl_TexCoord[1] = vec4(a_texcoord1, 0.0, 1.0);
    vec3 n = normalize(mat3(normal_matrix) * a_normal);
    vec3 v = (view_matrix * p).xyz;
    gl_TexCoord[2] = vec4(n, 0.0);
    gl_TexCoord[3] = vec4(v, 1.0);
    gl_FrontColor = vec4(1.0);
    gl_FrontSecondaryColor = vec4(0.0);
#ifdef WORLD_LIGHT
    vec4 world = world_matrix * p;
    gl_TexCoord[4] = world;
    gl_TexCoord[5] = proj_matrix * world;  // the clip position by way of the world
    gl_TexCoord[6] = vec4(dlightPos.xyz, 0.0);
    gl_TexCoord[7] = vec4(ambient.rgb, 1.0);
#endif
#ifdef VIEW_LIGHT
    // Lit per vertex, for the fixed-function pixel stage.
    float diffuse = max(dot(n, -dlightPos.xyz), 0.0);
    float highlight = diffuse > 0.0 ? pow(max(dot(reflect(dlightPos.xyz, n), normalize(-v)), 0.0), specularPower) : 0.0;
    gl_FrontColor = vec4(vec3(diffuse), 1.0);
    gl_FrontSecondaryColor = vec4(vec3(highlight), 0.0);
#endif
#ifdef CLOUD_TIME
    gl_TexCoord[4] = vec4(cloudTime, 0.0, 0.0, 1.0);
#endif
}
#endif

#ifdef PIXEL_SHADER
uniform vec4 dlightPos;
uniform vec4 dlightColor;
uniform vec4 ambient;

// The base texture alone: the vertex colour is the per-vertex light of the
// fixed-function fallback, which these pixel stages compute for themselves.
vec4 base_texel() { return texture(tex0, gl_TexCoord[0].xy); }
vec3 surface_normal() { return normalize(gl_TexCoord[2].xyz); }
// Towards the eye, in view space.
vec3 eye_direction() { return normalize(-gl_TexCoord[3].xyz); }
float diffuse_of(vec3 n) { return max(dot(n, -dlightPos.xyz), 0.0); }
// Phong: the light's reflection against the eye, to `power`; none on a side
// the light does not reach, where the reflection of light passing behind the
// surface would otherwise still meet the eye.
float highlight_of(vec3 n, vec3 eye, float power) {
    if (dot(n, -dlightPos.xyz) <= 0.0) return 0.0;
    return pow(max(dot(reflect(dlightPos.xyz, n), eye), 0.0), power);
}
// The same without the guard, for the additive pass of the 1.1 set, whose
// normal comes quantised through the normaliser cube.
float unguarded_highlight_of(vec3 n, vec3 eye, float power) {
    return pow(max(dot(reflect(dlightPos.xyz, n), eye), 0.0), power);
}
// The base colour under the ambient and the light's diffuse share.
vec3 lit(vec3 base, vec3 n) { return base * (ambient.rgb + dlightColor.rgb * diffuse_of(n)); }
#endif
