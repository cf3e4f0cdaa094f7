// The default technique: the position transformed; no pixel part (the
// fixed-function stages colour it), the light of the set-up handed on.
#define WORLD_LIGHT 1
#include "mesh.glsl"
