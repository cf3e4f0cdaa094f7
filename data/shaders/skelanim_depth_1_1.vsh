// skelanim_depth_1_1: a skinned occluder of the glow. The glow keeps only
// its depth (its blending leaves the colour behind), so it is lit as the
// lit program is, with the light in view space.
#define VIEW_LIGHT 1
#include "skinned.glsl"

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = skinned_lit(base_texel()); }
#endif
