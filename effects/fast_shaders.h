#pragma once
// The per-material set-ups with which the shader manager draws a cloaking or
// jumping model through the fast-particle manager's programs (`t` is the
// effect's time; a negative jump time runs the jump backwards), and the jump
// program's direction on its own. The model matrix is not read.
#include "effects/fast_particles.h"

void cloak_mesh_setup(float t, const zrMesh* bounds, zrMatrix model);
void hyperjump_mesh_setup(float t, const zrMesh* bounds, zrMatrix model);
void hyperjump_set_direction(bool reverse);
