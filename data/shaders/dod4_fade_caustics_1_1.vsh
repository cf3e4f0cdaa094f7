// dod4_fade_caustics_1_1: the near sea ground with caustics on the simpler set.
#define NEAR
#define CAUSTICS
#include "terrain.glsl"
