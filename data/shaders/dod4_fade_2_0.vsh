// dod4_fade_2_0: the near ground, lit per pixel with the detail texture.
#define NEAR
#include "terrain.glsl"
