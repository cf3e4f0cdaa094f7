// planetGlowFade_1_1: the lit-mesh program of the demo set.
#include "mesh.glsl"
