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
// The renderer's point and spot lights, in view space, each lit as the
// fixed-function pipeline lights a vertex: nothing past its range, the
// diffuse colour attenuated by 1 / (a0 + a1 d + a2 d^2), and for a spot the
// share 1 inside the inner cone, 0 outside the outer one and between them
// ((rho - cos outer/2) / (cos inner/2 - cos outer/2))^falloff, rho being the
// cosine between the spot's axis and the way from the light to the surface.
// A point light's two cone cosines are below -1, so every rho is inside.
// With no light counted the loop adds nothing and the pictures stay as the
// directional light alone makes them.
const int LOCAL_LIGHTS = 4;
uniform int localLightCount;
uniform vec4 localLightPos[LOCAL_LIGHTS];    // position, range
uniform vec4 localLightDir[LOCAL_LIGHTS];    // the way the light travels (unit), cos inner/2
uniform vec4 localLightColor[LOCAL_LIGHTS];  // diffuse colour, cos outer/2
uniform vec4 localLightAtten[LOCAL_LIGHTS];  // a0, a1, a2, falloff
vec3 local_lights(vec3 n, vec3 position) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < LOCAL_LIGHTS; ++i) {
        if (i >= localLightCount) break;
        vec3 towards = localLightPos[i].xyz - position;
        float d = length(towards);
        if (d > localLightPos[i].w || d <= 0.0) continue;
        vec3 l = towards / d;
        float facing = dot(n, l);
        if (facing <= 0.0) continue;
        vec4 a = localLightAtten[i];
        float attenuation = 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-6);
        float rho = dot(localLightDir[i].xyz, -l);
        float inner = localLightDir[i].w, outer = localLightColor[i].w;
        float spot = 1.0;
        if (rho <= outer)
            spot = 0.0;
        else if (rho <= inner)
            spot = pow((rho - outer) / (inner - outer), a.w);
        sum += localLightColor[i].rgb * (facing * attenuation * spot);
    }
    return sum;
}
// The base colour under the ambient, the light's diffuse share and the
// renderer's point and spot lights at the surface (its view-space place).
vec3 lit(vec3 base, vec3 n) {
    return base * (ambient.rgb + dlightColor.rgb * diffuse_of(n) + local_lights(n, gl_TexCoord[3].xyz));
}
#endif
