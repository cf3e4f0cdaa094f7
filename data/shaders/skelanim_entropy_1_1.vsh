// skelanim_entropy_1_1: a skinned-mesh program of the demo set.
#include "skinned.glsl"
