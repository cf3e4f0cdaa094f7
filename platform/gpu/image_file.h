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

// The most pixels a picture may have (16 Mi: 64 MiB as A8R8G8B8, four times
// a 2048 x 2048 texture): a small file can name a size that would take
// gigabytes to decode, so the size is read and checked before decoding.
inline constexpr uint64_t picture_pixel_cap = uint64_t{1} << 24;

// The size a picture's header gives, without decoding it; false when the
// data is no picture the library knows.
bool image_size(const uint8_t* data, size_t size, int& width, int& height);

// False (with the library's reason in `error`) when the data is no image it
// knows or one of more than picture_pixel_cap pixels.
bool decode_image(const uint8_t* data, size_t size, decoded_image& out, std::string* error);

// Decodes a picture of the size image_size gave straight into `rows` (`pitch`
// bytes apart, 0xAARRGGBB pixels), such as a locked texture; false when it
// does not decode to that size.
bool decode_image_into(const uint8_t* data, size_t size, int width, int height, void* rows, size_t pitch,
                       std::string* error);

// Writes 0xAARRGGBB pixels (top row first) as a PNG file; false when it cannot be written.
bool write_png(const char* path, int width, int height, const uint32_t* argb, bool alpha);

// A PNG file of 0xAARRGGBB pixels (top row first) with its alpha; empty when it cannot be made.
std::vector<uint8_t> png_file_bytes(int width, int height, const uint32_t* argb);

// An uncompressed 32-bit TGA file of 0xAARRGGBB pixels (top row first in
// `argb`), stored top row first with 8 attribute bits; `footer` adds the
// TRUEVISION-XFILE footer without extension area.
std::vector<uint8_t> tga_file_bytes(int width, int height, const uint32_t* argb, bool footer = true);

}  // namespace gpu
