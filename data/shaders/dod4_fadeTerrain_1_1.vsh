// dod4_fadeTerrain_1_1: the ground batches, lit per vertex for the texture stages.
#define BATCH
#include "terrain.glsl"
