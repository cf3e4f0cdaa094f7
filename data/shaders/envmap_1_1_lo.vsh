// envmap_1_1_lo: the lit-mesh program of the demo set.
#include "mesh.glsl"
