// dod4_fade_caustics_2_0: the near sea ground with drifting caustics.
#define NEAR
#define CAUSTICS
#include "terrain.glsl"
