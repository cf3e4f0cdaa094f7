#include "terrain/ded2/engine_parts.h"

#include <cstdio>

void ded2InitGrass(int32_t, int32_t) {}
// The tree pass's buffer creation also sets up the billboard clouds (so
// they stand even when the cloud layer's own texture is missing).
void ded2InitTrees(int32_t, int32_t) { ded2BillboardClouds.init(); }
void ded2InitFlocks(int32_t, int32_t) {}
void ded2ReleaseGrassTexture() {}
void ded2ReleaseTrees() {}
void ded2ReleaseFlocks() {}
void ded2DrawTrees() {}
void ded2DrawObjects() {}
void ded2DrawGrass() {}
