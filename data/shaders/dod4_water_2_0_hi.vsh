// dod4_water_2_0_hi: the sea (layout W). The refraction image (stage 0)
// and the reflection image (stage 3), both copied from the screen, are read
// at the pixel's own place on the screen, pushed aside by two drifting
// reads of the bump texture (stage 1). The reflection weighs more as the
// eye looks flatter across the water, and the surface fades out towards
// "fadeDist" units from the eye.
//   "moveVector"  (-x / 800, z / 800, seconds, 0) of the eye's place in its
//                 cell: the texture follows the ground, not the grid
//   "camPos"      the eye in the grid's own coordinates
//   "time"        the clock / 25,000
#include "common.glsl"

uniform sampler2D tex1;
uniform sampler2D tex3;
uniform vec4 moveVector;

#ifdef VERTEX_SHADER
uniform vec4 camPos;
in vec3 a_position;
in vec3 a_texcoord2;
in vec2 a_texcoord0;
in vec2 a_texcoord1;
void vs_main() {
    vec4 p = vec4(a_position, 1.0);
    gl_Position = view_proj_matrix * p;
    // The screen place, divided in the pixel stage.
    gl_TexCoord[2] = gl_Position;
    // 60 repeats over the side of the grid: 1,066.7 units a repeat on the
    // full grid (scale 1/200), 50 times fewer on the reduced one (scale 1).
    float repeat = a_texcoord2.x > 0.5 ? 37.5 : 0.75;
    vec2 follow = -moveVector.xy * repeat;
    gl_TexCoord[0] = vec4(a_texcoord0 + follow, 0.0, 1.0);
    gl_TexCoord[1] = vec4(a_texcoord1 + follow * 0.5, 0.0, 1.0);
    vec3 toEye = camPos.xyz - a_position;
    gl_TexCoord[3] = vec4(toEye, length(toEye));
    gl_FrontColor = vec4(1.0);
}
#endif

#ifdef PIXEL_SHADER
uniform float time;
uniform float fadeDist;
void ps_main() {
    vec2 drift = vec2(time, time * 0.6) + vec2(moveVector.z * 0.01, 0.0);
    vec2 bump = texture(tex1, gl_TexCoord[0].xy + drift).rg + texture(tex1, gl_TexCoord[1].xy * 7.0 - drift).rg - 1.0;
    vec2 screen = gl_TexCoord[2].xy / gl_TexCoord[2].w * vec2(0.5, -0.5) + 0.5;
    vec2 at = clamp(screen + bump * 0.02, 0.0, 1.0);
    vec3 refraction = texture(tex0, at).rgb;
    vec3 reflection = texture(tex3, at).rgb;
    float distance = max(gl_TexCoord[3].w, 1.0);
    float flatness = 1.0 - abs(gl_TexCoord[3].y) / distance;  // 0 looking straight down
    float weight = 0.35 + 0.55 * flatness;
    float fade = clamp(1.0 - distance / fadeDist, 0.0, 1.0);
    gl_FragColor = vec4(mix(refraction, reflection, weight), fade);
}
#endif
