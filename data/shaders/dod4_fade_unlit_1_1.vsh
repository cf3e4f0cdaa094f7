// dod4_fade_unlit_1_1: the near ground without light.
#define FLAT
#include "terrain.glsl"
