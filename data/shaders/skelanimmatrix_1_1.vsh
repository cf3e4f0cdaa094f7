// skelanimmatrix_1_1: a lit skinned mesh.
#define OBJECT_LIGHT 1
#include "skinned.glsl"

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = skinned_lit(base_texel()); }
#endif
