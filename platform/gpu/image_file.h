#pragma once
// Decoding of the image files textures are loaded from (PNG, TGA, BMP, JPEG),
// the part of the texture-from-file loading that the library does for us.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

struct decoded_image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, top row first
};

// False (with the library's reason in `error`) when the data is no image it knows.
bool decode_image(const uint8_t* data, size_t size, decoded_image& out, std::string* error);

// Writes 0xAARRGGBB pixels (top row first) as a PNG file; false when it cannot be written.
bool write_png(const char* path, int width, int height, const uint32_t* argb, bool alpha);

// A PNG file of 0xAARRGGBB pixels (top row first) with its alpha; empty when it cannot be made.
std::vector<uint8_t> png_file_bytes(int width, int height, const uint32_t* argb);

// An uncompressed 32-bit TGA file of 0xAARRGGBB pixels (top row first in
// `argb`), stored top row first with 8 attribute bits; `footer` adds the
// TRUEVISION-XFILE footer without extension area.
std::vector<uint8_t> tga_file_bytes(int width, int height, const uint32_t* argb, bool footer = true);

}  // namespace gpu
