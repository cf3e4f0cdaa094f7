// A lit mesh, first form: the position transformed and the base texture
// sampled; the lighting constants are received and left for later forms.
#include "common.glsl"

#ifdef VERTEX_SHADER
in vec3 a_position;
in vec2 a_texcoord0;
void vs_main() { pass_vertex(a_position, a_texcoord0); }
#endif

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = base_colour(); }
#endif
