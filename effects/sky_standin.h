#pragma once
// A sky box with its environment cube, the one the glow waits for, for tests
// and tools until the sky box loads its cube itself: the six faces
// "<base>_BK.png" ... and the cube map "<base>.dds" of the resource sets,
// registered with the shader manager as every sky box is. Deleting it
// unregisters it and releases the cube.
class zrSkyBox;

zrSkyBox* sky_box_with_cube(const char* base);
