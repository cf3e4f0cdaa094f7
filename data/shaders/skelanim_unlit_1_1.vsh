// skelanim_unlit_1_1: a skinned mesh under its base texture alone.
#include "skinned.glsl"

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = base_colour(); }
#endif
