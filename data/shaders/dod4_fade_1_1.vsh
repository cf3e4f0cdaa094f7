// dod4_fade_1_1: the near ground on the simpler set.
#define NEAR
#include "terrain.glsl"
