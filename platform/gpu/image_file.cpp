#include "platform/gpu/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>

namespace gpu {

bool decode_image(const uint8_t* data, size_t size, decoded_image& out, std::string* error) {
    if (!data || size == 0 || size > size_t(INT_MAX)) {
        if (error) *error = "no image data";
        return false;
    }
    int w = 0, h = 0, comps = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &comps, 4);
    if (!rgba) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
        return false;
    }
    out.width = w;
    out.height = h;
    out.argb.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < out.argb.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        out.argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    stbi_image_free(rgba);
    return true;
}

std::vector<uint8_t> tga_file_bytes(int width, int height, const uint32_t* argb, bool footer) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true-colour
    out[12] = uint8_t(width);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height);
    out[15] = uint8_t(height >> 8);
    out[16] = 32;
    out[17] = 0x28;  // 8 attribute bits, top row first
    // Sized once and written in place: the data builder writes megabytes of these.
    out.resize(18 + size_t(width) * size_t(height) * 4);
    uint8_t* px = out.data() + 18;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i, px += 4)
        px[0] = uint8_t(argb[i]), px[1] = uint8_t(argb[i] >> 8), px[2] = uint8_t(argb[i] >> 16), px[3] = uint8_t(argb[i] >> 24);
    if (footer) {
        out.insert(out.end(), 8, 0);
        static const char signature[] = "TRUEVISION-XFILE.";
        out.insert(out.end(), signature, signature + sizeof signature);
    }
    return out;
}

bool write_png(const char* path, int width, int height, const uint32_t* argb, bool alpha) {
    int comps = alpha ? 4 : 3;
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * size_t(comps));
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        uint8_t* p = &bytes[i * size_t(comps)];
        p[0] = uint8_t(argb[i] >> 16);
        p[1] = uint8_t(argb[i] >> 8);
        p[2] = uint8_t(argb[i]);
        if (alpha) p[3] = uint8_t(argb[i] >> 24);
    }
    return stbi_write_png(path, width, height, comps, bytes.data(), width * comps) != 0;
}

std::vector<uint8_t> png_file_bytes(int width, int height, const uint32_t* argb) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        uint8_t* p = &rgba[i * 4];
        p[0] = uint8_t(argb[i] >> 16);
        p[1] = uint8_t(argb[i] >> 8);
        p[2] = uint8_t(argb[i]);
        p[3] = uint8_t(argb[i] >> 24);
    }
    std::vector<uint8_t> out;
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4)) out.clear();
    return out;
}

}  // namespace gpu
