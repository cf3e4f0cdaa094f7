// The terrain's ground programs. A program names its features before it
// includes this text; every constant its apply loads is consumed, since the
// compiler drops what a stage does not use.
//   NEAR        the near-ground vertex (layout B) lit per pixel: "dlightPos",
//               "ambient" and "specularPower" in both stages, "dlightColor"
//               in the pixel stage, the detail texture on stage 1
//   BUMP        the ground's bump map on stage 2 turns the normal
//   CAUSTICS    the water's caustics on stage 3 drift with "time"
//   BATCH       the cell-window vertex (layout A) lit per vertex for the
//               fixed pixel stage ("dlightColor" in the vertex stage)
//   MESH        the far terrain: as BATCH without "dlightColor"
//   FLAT        no light: the colour and texture sets only
// "vA" = (5f, 2, 0.5, 1): the ground fades out from the eye over a distance
// of about 2 / (0.5 x 5f), and is lit half-Lambert (0.5 + 0.5 N.L).
// "dlightPos" is the direction the light travels.
#include "common.glsl"

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;

#ifdef VERTEX_SHADER
uniform vec4 vA;
uniform mat4 view_matrix;
uniform mat4 normal_matrix;
in vec3 a_position;
in vec3 a_normal;
in vec4 a_color0;
in vec2 a_texcoord0;
in vec2 a_texcoord1;
#ifdef BUMP
in vec3 a_tangent;
in vec3 a_binormal;
#endif
#if defined(NEAR) || defined(BATCH) || defined(MESH)
uniform vec4 dlightPos;
uniform vec4 ambient;
#endif
#ifdef NEAR
uniform float specularPower;
#endif
#ifdef BATCH
uniform vec4 dlightColor;
#endif
#ifdef CAUSTICS
uniform float time;
#endif

// 1 near the eye, falling to 0 with the distance.
float distance_fade(vec3 view) { return clamp(vA.y - length(view) * vA.x * vA.z * 0.1, 0.0, 1.0); }

void vs_main() {
    vec4 p = vec4(a_position, 1.0);
    gl_Position = view_proj_matrix * p;
    vec3 view = (view_matrix * p).xyz;
    gl_TexCoord[0] = vec4(a_texcoord0, 0.0, 1.0);
    gl_TexCoord[1] = vec4(a_texcoord1, 0.0, 1.0);
    vec4 colour = a_color0;
    colour.a *= distance_fade(view) * vA.w;
#if defined(NEAR) || defined(BATCH) || defined(MESH)
    float lambert = vA.z + vA.z * dot(normalize(a_normal), -dlightPos.xyz);
#endif
#ifdef NEAR
    // The normal, the light and the eye in the ground's own space for the pixel stage.
    gl_TexCoord[2] = vec4(normalize(a_normal), 0.0);
    gl_TexCoord[3] = vec4(normalize((vec4(-view, 0.0) * normal_matrix).xyz), 0.0);
    gl_TexCoord[4] = vec4(ambient.rgb, pow(max(lambert, 0.0), specularPower / 15.0));
#ifdef BUMP
    gl_TexCoord[5] = vec4(a_tangent, 0.0);
    gl_TexCoord[6] = vec4(a_binormal, 0.0);
#endif
#ifdef CAUSTICS
    gl_TexCoord[7] = vec4(a_texcoord1 * 0.125 + vec2(time * 0.37, time * 0.21), time, 0.0);
#endif
#elif defined(BATCH)
    colour.rgb *= min(ambient.rgb + dlightColor.rgb * lambert, vec3(1.0));
#elif defined(MESH)
    colour.rgb *= min(ambient.rgb + vec3(lambert), vec3(1.0));
#else
    // Unlit: the normal matrix still carries the normal on for the reader.
    gl_TexCoord[2] = normal_matrix * vec4(a_normal, 0.0);
#endif
    gl_FrontColor = colour;
}
#endif

#ifdef PIXEL_SHADER
#ifdef NEAR
uniform vec4 dlightPos;
uniform vec4 dlightColor;
uniform vec4 ambient;
uniform float specularPower;
#endif
#ifdef CAUSTICS
uniform float time;
#endif

void ps_main() {
    vec4 base = texture(tex0, gl_TexCoord[0].xy) * gl_Color;
    // The detail texture brightens and darkens around its middle grey.
    vec3 detail = texture(tex1, gl_TexCoord[1].xy).rgb * 2.0;
#ifdef NEAR
    vec3 n = normalize(gl_TexCoord[2].xyz);
#ifdef BUMP
    vec3 bump = texture(tex2, gl_TexCoord[0].xy).rgb * 2.0 - 1.0;
    n = normalize(bump.x * gl_TexCoord[5].xyz + bump.y * gl_TexCoord[6].xyz + bump.z * n);
#endif
    float diffuse = 0.5 + 0.5 * dot(n, -dlightPos.xyz);
    vec3 light = min(ambient.rgb + dlightColor.rgb * diffuse, vec3(1.0));
    vec3 eye = normalize(gl_TexCoord[3].xyz);
    float highlight = pow(max(dot(reflect(dlightPos.xyz, n), eye), 0.0), specularPower) * 0.15;
    vec3 colour = base.rgb * detail * light + vec3(highlight * gl_TexCoord[4].w);
#ifdef CAUSTICS
    float threads = texture(tex3, gl_TexCoord[7].xy).r * texture(tex3, gl_TexCoord[7].yx * 1.3 - time * 0.05).r;
    colour += vec3(threads) * ambient.rgb * 2.0;
#endif
    gl_FragColor = vec4(colour, base.a);
#else
    gl_FragColor = vec4(base.rgb * detail, base.a);
#endif
}
#endif
