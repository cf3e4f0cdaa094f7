// planetCloud_2_0: the lit-mesh program of the demo set.
#include "mesh.glsl"
