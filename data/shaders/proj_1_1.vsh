// proj_1_1: a full-screen glow quad (layout G), its positions already in
// clip space, the texture across the whole screen.
#include "common.glsl"

#ifdef VERTEX_SHADER
in vec4 a_position;
void vs_main() {
    gl_Position = a_position;
    gl_TexCoord[0] = vec4(a_position.x * 0.5 + 0.5, 0.5 - a_position.y * 0.5, 0.0, 1.0);
    gl_FrontColor = vec4(1.0);
}
#endif

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = base_colour(); }
#endif
