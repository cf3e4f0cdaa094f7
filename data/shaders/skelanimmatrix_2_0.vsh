// skelanimmatrix_2_0: a skinned-mesh program of the demo set.
#include "skinned.glsl"
