#pragma once
// Our reader and writer of DDS image files: flat textures, cube maps and
// volume textures, uncompressed (channels found through the bit masks) or
// DXT1 to DXT5 compressed. Only the top level is decoded; the mipmap levels
// that follow it are skipped (the device makes its own).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

enum class dds_kind { flat, cube, volume };

struct dds_image {
    dds_kind kind = dds_kind::flat;
    int width = 0;
    int height = 0;
    int depth = 1;  // slices of a volume; 1 otherwise
    int faces = 1;  // faces of a cube map present in the file (+X, -X, +Y, -Y, +Z, -Z order)
    // 0xAARRGGBB, top row first: one picture (flat), each face's (cube) or
    // each slice's (volume) after the other.
    std::vector<uint32_t> argb;
};

// The largest side this reader accepts; larger files are refused before anything is sized by them.
constexpr int dds_max_side = 16384;

// True when the data begins with the DDS signature.
bool is_dds(const uint8_t* data, size_t size);
// Decodes a DDS file; false with the reason in `error` when it is damaged,
// truncated or of a kind this reader does not know.
bool dds_read(const uint8_t* data, size_t size, dds_image& out, std::string* error);
// An uncompressed 32-bit A8R8G8B8 DDS file of one level (the image's kind and sizes).
std::vector<uint8_t> dds_file_bytes(const dds_image& image);

}  // namespace gpu
