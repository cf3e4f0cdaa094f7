#pragma once
// What the engine's start, release and planet load call of the engine's
// other parts. Each entry is a stand-in that the issue named beside it
// fills; until then it keeps only what the load and its callers read back.
#include <cstdint>

#include "terrain/ded2/sky.h"
#include "terrain/ded2/sky_layers.h"

// Water and clouds (issue 149).
void ded2WaterInit();
void ded2CloudsInit();
// The water's two render textures, filled from the back buffer by the
// surface pass every frame; 0 is none (the copy is skipped) until the
// water makes them.
struct ded2WaterTextures {
    int32_t refractionTexture = 0;
    int32_t reflectionTexture = 0;
};
extern ded2WaterTextures ded2Water;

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
