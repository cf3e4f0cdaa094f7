#pragma once
// The ground's passes: the batches of the patch and the near grid's fine
// patches, drawn by the scene's terrain passes phase by phase.
#include <cstdint>

// Phase 0 the seabed under the batches and the near sea patches, 1 the base
// ground, 2 the overlays (then the depth bias step and every stage
// unbound), 3 the near land patches.
void ded2DrawTerrain(int32_t phase);
// The near patches whose sea flag equals `water`: outside the reflection
// only with the ground-detail switch on and the camera at most 1,000 units
// above the ground.
void ded2NearGridDraw(bool water);
// "PteGroundDetailMesh", copied from the configuration by every frame.
extern uint8_t ded2GroundDetailMesh;
