// cloak_1_1: a cloaking hull. The surface fades with "time" (1 whole, 0
// gone) while a rim of light shimmers round the silhouette, brightest half
// way. "outerRadius" sizes the shimmer's waves to the model. The vertex
// colour's alpha carries the fade for the fixed-function pixel stage the
// glow's set-up draws with. Every constant the cloak's set-up loads is
// consumed, so each can be set and read back.
#include "common.glsl"

#ifdef VERTEX_SHADER
uniform mat4 view_matrix;
uniform mat4 normal_matrix;
uniform mat4 world_matrix;
uniform vec4 dlightPos;
uniform vec4 ambient;
uniform vec4 blendParams;
uniform float outerRadius;
uniform float time_A;
uniform float time;
uniform float time_B;
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
in vec2 a_texcoord1;

void vs_main() {
    float r = max(outerRadius, 0.001);
    // Waves running over the hull as the cloak works.
    float wave = 0.5 + 0.5 * sin(a_position.y / r * 12.0 + a_position.x / r * 5.0 + time_B * 40.0);
    float open = blendParams.y * (1.0 - blendParams.z) * 4.0;  // 0 at either end, 1 half way
    vec3 position = a_position + a_normal * (wave * r * 0.015 * open);
    gl_Position = view_proj_matrix * vec4(position, 1.0);
    vec3 n = normalize(mat3(normal_matrix) * a_normal);
    vec3 v = (view_matrix * vec4(a_position, 1.0)).xyz;
    float rim = 1.0 - abs(dot(n, normalize(-v)));
    // The light travels along the world-space "dlightPos".
    float diffuse = max(dot(normalize(mat3(world_matrix) * a_normal), -dlightPos.xyz), 0.0);
    gl_TexCoord[0] = vec4(a_texcoord0, 0.0, 1.0);
    gl_TexCoord[1] = vec4(a_texcoord1, 0.0, 1.0);
    float t = clamp(time, 0.0, 1.0);
    float glow = rim * (0.6 + 0.4 * wave) * 6.0 * t * (1.0 - t);
    gl_FrontColor = vec4(min(ambient.rgb + vec3(diffuse), vec3(1.0)), clamp(t + glow, 0.0, 1.0));
    gl_TexCoord[4] = vec4(rim, wave, clamp(time_A, 0.0, 1.0), t);
}
#endif

#ifdef PIXEL_SHADER
void ps_main() {
    vec4 base = texture(tex0, gl_TexCoord[0].xy);
    float rim = gl_TexCoord[4].x, wave = gl_TexCoord[4].y, t = gl_TexCoord[4].w;
    float glow = rim * (0.6 + 0.4 * wave) * 6.0 * t * (1.0 - t);
    vec3 colour = base.rgb * gl_Color.rgb * t + vec3(0.55, 0.8, 1.0) * glow;
    gl_FragColor = vec4(colour, clamp(t * base.a + glow, 0.0, 1.0));
}
#endif
