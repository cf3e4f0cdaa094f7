// dod4_fade_reflect_2_0: the ground seen in the water, unlit until the water's reflection uses it.
#define FLAT
#include "terrain.glsl"
