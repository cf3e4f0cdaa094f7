// dod4_fade_bump_2_0_hi: the near ground with its bump map.
#define NEAR
#define BUMP
#include "terrain.glsl"
