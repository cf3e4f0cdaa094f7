/*
 * Wraps the renderer's texture calls for the terrain: loading, releasing, averaging blocks of
 * texels and writing whole images. Reading and writing both lock the texture, go through its rows
 * by the pitch the lock reports, and unlock it again. They handle the two 32-bit formats and the
 * 16-bit 5-5-5 and 5-6-5 ones. Handles of 0 or less stand for no texture, and without a renderer
 * the calls do nothing or answer 0.
 */
#include "terrain/ded2/textures.h"

#include <algorithm>
#include <cstring>

#include "render/render.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine.h"
#include "terrain/ded2/engine_state.h"

int32_t ded2DestroyedPlanetTexture = 0;

namespace {
constexpr unsigned ded2TerrainSetFlag = 0x20;
constexpr int ded2FormatA8R8G8B8 = 21, ded2FormatX8R8G8B8 = 22, ded2FormatR5G6B5 = 23, ded2FormatA1R5G5B5 = 25,
              ded2FormatA4R4G4B4 = 26;

// Copies the top bits into the empty low ones, so the full range is reached: 31 becomes 248 + 7 =
// 255, where a plain shift would stop at 248.
uint32_t ded2Expand5(uint32_t c) { return (c << 3) | (c >> 2); }
uint32_t ded2Expand6(uint32_t c) { return (c << 2) | (c >> 4); }
}  // namespace

int32_t ded2LoadTexture(const char* file, int format, unsigned flags) {
    if (!gfx) return 0;
    return gfx->loadTexture(file, format, flags | ded2TerrainSetFlag, 0, 0);
}

// Both choices carry alpha: 32 bits when that is the renderer's default format, 16 bits otherwise.
int32_t ded2LoadTextureInFormat(const char* file, unsigned flags) {
    const int format = gfx && gfx->defaultTextureFormat == ded2FormatA8R8G8B8 ? ded2FormatA8R8G8B8 : ded2FormatA4R4G4B4;
    return ded2LoadTexture(file, format, flags);
}

void ded2ReleaseTexture(int32_t handle) {
    if (handle > 0 && gfx) gfx->releaseTexture(handle);
}

// Zeroing the caller's variable makes a second call harmless, as a handle of 0 is not released.
void ded2ClearTexture(int32_t& handle) {
    ded2ReleaseTexture(handle);
    handle = 0;
}

namespace {
// The average of one block of locked texels, clipped to the texture.
uint32_t ded2AverageOfLocked(const uint8_t* bits, int format, int pitch, int texWidth, int texHeight,
                             const ded2TextureBlock& block) {
    // A block reaching over an edge counts just the texels inside: x = -4 with width 10 covers
    // columns 0..5.
    const int x0 = std::clamp(block.x, 0, texWidth), x1 = std::clamp(block.x + block.width, 0, texWidth);
    const int y0 = std::clamp(block.y, 0, texHeight), y1 = std::clamp(block.y + block.height, 0, texHeight);
    uint64_t red = 0, green = 0, blue = 0, n = 0;
    auto add = [&](uint32_t r, uint32_t g, uint32_t b) {
        red += r;
        green += g;
        blue += b;
        ++n;
    };
    const bool wide = format == ded2FormatA8R8G8B8 || format == ded2FormatX8R8G8B8;
    const bool narrow = format == ded2FormatA1R5G5B5 || format == ded2FormatR5G6B5;
    if (!wide && !narrow) {
        // A format that cannot be read here answers mid grey, whatever the block, instead of
        // black.
        add(128, 128, 128);
    } else {
        for (int row = y0; row < y1; ++row) {
            const uint8_t* line = bits + ptrdiff_t(row) * pitch;
            for (int col = x0; col < x1; ++col) {
                if (wide) {
                    const uint8_t* t = line + col * 4;
                    // Texels lie in memory as blue, green, red, alpha; the alpha is not read.
                    add(t[2], t[1], t[0]);
                } else {
                    const uint32_t t = uint32_t(line[col * 2]) | uint32_t(line[col * 2 + 1]) << 8;
                    if (format == ded2FormatA1R5G5B5)
                        add(ded2Expand5((t >> 10) & 31), ded2Expand5((t >> 5) & 31), ded2Expand5(t & 31));
                    else
                        add(ded2Expand5((t >> 11) & 31), ded2Expand6((t >> 5) & 63), ded2Expand5(t & 31));
                }
            }
        }
    }
    // A block wholly outside the texture, or an empty one, has no texels to divide by and answers
    // 0. The result's top byte is 0 in the other cases too.
    if (n == 0) return 0;
    return uint32_t(red / n) << 16 | uint32_t(green / n) << 8 | uint32_t(blue / n);
}
}  // namespace

void ded2TextureAverageColours(int32_t handle, const ded2TextureBlock* blocks, int count, uint32_t* out) {
    // Clearing first means a missing renderer, a bad handle or a failed lock leaves zeros, not old
    // values, in the caller's array.
    for (int i = 0; i < count; ++i) out[i] = 0;
    if (!gfx || handle <= 0 || count <= 0) return;
    const int texWidth = gfx->getTextureWidth(handle), texHeight = gfx->getTextureHeight(handle);
    // One lock for every block: a lock copies the whole texture out of the
    // device and back.
    int format = 0, pitch = 0;
    const uint8_t* bits = static_cast<const uint8_t*>(gfx->lockTexture(handle, &format, &pitch));
    if (!bits) return;
    for (int i = 0; i < count; ++i) out[i] = ded2AverageOfLocked(bits, format, pitch, texWidth, texHeight, blocks[i]);
    gfx->unlockTexture(handle, 0);
}

uint32_t ded2TextureAverageColour(int32_t handle, int x, int y, int width, int height) {
    const ded2TextureBlock block{x, y, width, height};
    uint32_t average = 0;
    ded2TextureAverageColours(handle, &block, 1, &average);
    return average;
}

namespace {

// One texel of a 32-bit ARGB colour in a 16-bit format of the engine.
uint16_t ded2PackTexel(int format, uint32_t argb) {
    if (format == ded2FormatA1R5G5B5)
        return uint16_t((argb >> 31) << 15 | ((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31));
    return uint16_t(((argb >> 19) & 31) << 11 | ((argb >> 10) & 63) << 5 | ((argb >> 3) & 31));
}

// Writes texel (c, r) of the texture from `source`(c, r) for as much of
// `width` x `height` as the texture holds; a format other than the 32-bit
// and the two 16-bit ones is left alone.
template <class Source>
void ded2WriteTexture(int32_t handle, int width, int height, Source source) {
    if (!gfx || handle <= 0) return;
    width = std::min(width, gfx->getTextureWidth(handle));
    height = std::min(height, gfx->getTextureHeight(handle));
    int format = 0, pitch = 0;
    uint8_t* bits = static_cast<uint8_t*>(gfx->lockTexture(handle, &format, &pitch));
    if (!bits) return;
    const bool wide = format == ded2FormatA8R8G8B8 || format == ded2FormatX8R8G8B8;
    const bool narrow = format == ded2FormatA1R5G5B5 || format == ded2FormatR5G6B5;
    // The format test stands in the loop condition so that an unsupported format skips the writing
    // but still reaches the unlock.
    for (int r = 0; (wide || narrow) && r < height; ++r) {
        // Rows are found by the pitch, not by the width, because a locked row may be longer than
        // its texels.
        uint8_t* line = bits + ptrdiff_t(r) * pitch;
        for (int c = 0; c < width; ++c) {
            const uint32_t argb = source(c, r);
            if (wide) {
                std::memcpy(line + c * 4, &argb, 4);  // little-endian: B, G, R, A
            } else {
                const uint16_t t = ded2PackTexel(format, argb);
                std::memcpy(line + c * 2, &t, 2);
            }
        }
    }
    gfx->unlockTexture(handle, 0);
}

}  // namespace

// The image must have the texture's own size with its rows packed: the texture's width is used as
// the row length, so an image of another width would be read askew or past its end.
void ded2UploadImage(int32_t handle, const uint32_t* pixels) {
    if (!gfx || handle <= 0 || !pixels) return;
    const int width = gfx->getTextureWidth(handle);
    ded2WriteTexture(handle, width, gfx->getTextureHeight(handle),
                     [pixels, width](int c, int r) { return pixels[size_t(r) * size_t(width) + size_t(c)]; });
}

void ded2UploadWindowImage(int32_t handle, const uint32_t* pixels) {
    if (!pixels) return;
    // The image is stored by wrapped cell, so reading starts at the window's corner and goes round
    // at 256. With ded2WindowX at 10 the start is 138, and texture column 200 reads image column
    // 82.
    const int x0 = (ded2WindowX - 128) & 255, z0 = (ded2WindowZ - 128) & 255;
    ded2WriteTexture(handle, 256, 256, [pixels, x0, z0](int c, int r) {
        return pixels[size_t((r + z0) & 255) * 256 + size_t((c + x0) & 255)];
    });
}

void ded2ReleasePlanetTextures() {
    if (!ded2CurrentPlanet) return;
    ded2ReleaseTexture(ded2DestroyedPlanetTexture);
    // A handle of -1 is ignored by ded2ReleaseTexture, so calling this again does not release the
    // texture twice.
    ded2DestroyedPlanetTexture = -1;
    ded2ReleaseClimateTextures();
}
