#pragma once
// The texture helpers of the terrain engine: every file comes from the
// terrain resource set through the renderer `gfx`. On the console renderer
// they load nothing (handle 0) and answer 0.
#include <cstdint>

// The renderer's loadTexture with `flags` plus 0x20 (the terrain set);
// flags 0 a full mip chain, 1 one level, 256 and 257 as the callers pass.
int32_t ded2LoadTexture(const char* file, int format, unsigned flags);
// The same in A8R8G8B8 (21) when that is the renderer's texture format,
// else A4R4G4B4 (26).
int32_t ded2LoadTextureInFormat(const char* file, unsigned flags);
// Releases the texture; handles 0 and below (none loaded, failed) are skipped.
void ded2ReleaseTexture(int32_t handle);
// The same, then the handle set to 0 (none).
void ded2ClearTexture(int32_t& handle);
// The average colour (0x00RRGGBB) of the texels x .. x + width - 1, y .. y +
// height - 1, clipped to the texture. 32-bit formats read blue, green, red;
// 16-bit ones expand their channels to 8 bits; any other format counts as
// one grey texel (128). 0 when nothing can be read.
uint32_t ded2TextureAverageColour(int32_t handle, int x, int y, int width, int height);
// The same for `count` blocks of one texture read in a single lock: out[i]
// is block i's average, every one 0 when nothing can be read.
struct ded2TextureBlock {
    int x, y, width, height;
};
void ded2TextureAverageColours(int32_t handle, const ded2TextureBlock* blocks, int count, uint32_t* out);
// Writes a 32-bit ARGB image of the texture's size into it: 32-bit formats
// as they are, A1R5G5B5 and R5G6B5 packed; other formats are left alone.
void ded2UploadImage(int32_t handle, const uint32_t* pixels);
// The 256 x 256 image of the cell window, turned so that texel (c, r)
// comes from image column (c + ded2WindowX - 128) mod 256, row (r +
// ded2WindowZ - 128) mod 256. A smaller texture takes what fits.
void ded2UploadWindowImage(int32_t handle, const uint32_t* pixels);
// The loaded planet's textures: the destroyed-planet texture, then the
// climate textures (terrain/ded2/engine.h).
void ded2ReleasePlanetTextures();
extern int32_t ded2DestroyedPlanetTexture;
