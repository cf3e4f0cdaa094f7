#include "terrain/ded2/engine_parts.h"

#include <cstdio>

void ded2InitGrass(int32_t, int32_t) {}
void ded2InitTrees(int32_t, int32_t) {}
void ded2InitFlocks(int32_t, int32_t) {}
void ded2ReleaseGrassTexture() {}
void ded2ReleaseTrees() {}
void ded2ReleaseFlocks() {}
void ded2DrawTrees() {}
void ded2DrawObjects() {}
void ded2DrawGrass() {}
