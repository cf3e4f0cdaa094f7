// dlight_1_1_hi: the lit-mesh program of the demo set.
#include "mesh.glsl"
