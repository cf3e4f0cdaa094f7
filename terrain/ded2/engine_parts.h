#pragma once
// What the engine's start, release and planet load call of the engine's
// other parts. Each entry is a stand-in that the issue named beside it
// fills; until then it keeps only what the load and its callers read back.
#include <cstdint>

#include "terrain/ded2/sky.h"
#include "terrain/ded2/sky_layers.h"
#include "terrain/ded2/water.h"
#include "terrain/ded2/clouds.h"

// Grass, trees and flocks (issue 150); the two numbers are not used.
void ded2InitGrass(int32_t, int32_t);
void ded2InitTrees(int32_t, int32_t);
void ded2InitFlocks(int32_t, int32_t);
void ded2ReleaseGrassTexture();
void ded2ReleaseTrees();
void ded2ReleaseFlocks();
// Their passes in the surface frame: nothing is drawn until they land.
void ded2DrawTrees();
void ded2DrawObjects();
void ded2DrawGrass();
