// dod4_water_2_0_hi: the water surface (layout W), its texture under the
// vertex colour; the water pass gives it its waves.
#include "common.glsl"

#ifdef VERTEX_SHADER
in vec3 a_position;
in vec4 a_color0;
in vec2 a_texcoord0;
void vs_main() {
    pass_vertex(a_position, a_texcoord0);
    gl_FrontColor = a_color0;
}
#endif

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = base_colour(); }
#endif
