// hjump_1_1: a ship in a hyperspace jump. The hull stretches along the
// model's forward axis (z) and brightens as "time" grows; with "direction"
// set the stretch runs backwards, for a ship coming out of the jump. The
// vertex colour's alpha carries the fade for the fixed-function pixel stage
// the glow's set-up draws with. Every constant the jump's set-up loads is
// consumed.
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
uniform bool direction;
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
in vec2 a_texcoord1;

void vs_main() {
    float r = max(outerRadius, 0.001);
    float t = clamp(time, 0.0, 1.0);
    vec3 position = a_position;
    // Stretched from the tail forwards, or from the nose backwards.
    if (direction)
        position.z -= (r - a_position.z) * 4.0 * t * blendParams.y;
    else
        position.z += (a_position.z + r) * 4.0 * t * blendParams.y;
    gl_Position = view_proj_matrix * vec4(position, 1.0);
    vec3 n = normalize(mat3(normal_matrix) * a_normal);
    // The light travels along the world-space "dlightPos".
    float diffuse = max(dot(normalize(mat3(world_matrix) * a_normal), -dlightPos.xyz), 0.0);
    gl_TexCoord[0] = vec4(a_texcoord0, 0.0, 1.0);
    gl_TexCoord[1] = vec4(a_texcoord1, 0.0, 1.0);
    gl_FrontColor = vec4(min(ambient.rgb + vec3(diffuse), vec3(1.0)), 1.0 - 0.6 * t * t);
    gl_TexCoord[4] = vec4(t, clamp(time_A * time_B, 0.0, 1.0), (view_matrix * vec4(a_position, 1.0)).z, 1.0);
}
#endif

#ifdef PIXEL_SHADER
void ps_main() {
    vec4 base = texture(tex0, gl_TexCoord[0].xy);
    float t = gl_TexCoord[4].x, bright = gl_TexCoord[4].y;
    vec3 colour = mix(base.rgb * gl_Color.rgb, vec3(0.7, 0.85, 1.0), bright);
    gl_FragColor = vec4(colour, base.a * (1.0 - 0.6 * t * t));
}
#endif
