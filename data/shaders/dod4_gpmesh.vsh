// dod4_gpmesh: the far terrain, lit per vertex for the texture stages.
#define MESH
#include "terrain.glsl"
