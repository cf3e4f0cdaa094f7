#pragma once
// What the engine's start, release and planet load call of the engine's
// other parts.
#include <cstdint>

#include "terrain/ded2/sky.h"
#include "terrain/ded2/sky_layers.h"
#include "terrain/ded2/water.h"
#include "terrain/ded2/clouds.h"
#include "terrain/ded2/grass.h"
#include "terrain/ded2/trees.h"
#include "terrain/ded2/flocks.h"

// Grass, trees and flocks; the two numbers are not used.
void ded2InitGrass(int32_t, int32_t);
void ded2InitTrees(int32_t, int32_t);
void ded2InitFlocks(int32_t, int32_t);
// The grass texture and program.
void ded2ReleaseGrassTexture();
// The tree buffer (and the billboard clouds' buffers), the light, the
// kinds, the texture and the program.
void ded2ReleaseTrees();
// The flocks' models and definitions (the list becomes empty).
void ded2ReleaseFlocks();
// Their passes in the surface frame: trees, flocks, grass.
void ded2DrawTrees();
void ded2DrawObjects();
void ded2DrawGrass();
