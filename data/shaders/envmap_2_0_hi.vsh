// envmap_2_0_hi: the lit-mesh program of the demo set.
#include "mesh.glsl"
