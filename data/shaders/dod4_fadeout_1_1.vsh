// dod4_fadeout_1_1: objects seen in the water's reflection (layout D), their
// texture unlit; the reflection gives it its matrices.
#include "common.glsl"

#ifdef VERTEX_SHADER
in vec3 a_position;
in vec2 a_texcoord0;
void vs_main() { pass_vertex(a_position, a_texcoord0); }
#endif

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = base_colour(); }
#endif
