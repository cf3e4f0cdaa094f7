// The default technique: the position transformed; no pixel part (the
// fixed-function stages colour it).
#include "common.glsl"

#ifdef VERTEX_SHADER
in vec3 a_position;
in vec2 a_texcoord0;
void vs_main() { pass_vertex(a_position, a_texcoord0); }
#endif
