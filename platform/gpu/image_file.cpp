#include "platform/gpu/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace gpu {

namespace {

// Netpbm files ("P1".."P7", "PF", "Pf"): no game picture is one, and the
// image library's reader overruns its buffer on a 16-bit one, so they never
// reach it.
bool is_netpbm(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 'P' && ((data[1] >= '1' && data[1] <= '7') || data[1] == 'F' || data[1] == 'f');
}

// A PNG chunk before the image's end that says it is longer than the rest
// of the file. The image library grows its buffer to a chunk's stated length
// before it finds the bytes missing: sixty bytes naming a chunk of 1.6 GB had
// it take 2 GB. Such a file never decodes, so it is refused first.
bool png_chunk_runs_past_the_end(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return false;
    for (size_t at = 8; at + 8 <= size;) {
        const uint64_t length = uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 |
                                uint64_t(data[at + 2]) << 8 | data[at + 3];
        // The library reads nothing of the end chunk after its type.
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return false;
        if (length + 12 > size - at) return true;  // its data and check do not fit
        at += size_t(length) + 12;
    }
    return false;
}

}  // namespace

bool image_size(const uint8_t* data, size_t size, int& width, int& height) {
    width = height = 0;
    int comps = 0;
    if (!data || size == 0 || size > size_t(INT_MAX) || is_netpbm(data, size)) return false;
    return stbi_info_from_memory(data, int(size), &width, &height, &comps) != 0 && width > 0 && height > 0;
}

namespace {

bool image_fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The library's own RGBA rows into 0xAARRGGBB rows.
void rgba_to_argb(const stbi_uc* rgba, int width, int height, uint8_t* rows, size_t pitch) {
    for (int y = 0; y < height; ++y) {
        const stbi_uc* in = rgba + size_t(y) * size_t(width) * 4;
        auto* out = reinterpret_cast<uint32_t*>(rows + size_t(y) * pitch);
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    }
}

}  // namespace

bool decode_image_into(const uint8_t* data, size_t size, int width, int height, void* rows, size_t pitch,
                       std::string* error) {
    int w = 0, h = 0, comps = 0;
    if (!rows || !image_size(data, size, w, h)) return image_fail(error, "no image data");
    if (w != width || h != height || uint64_t(w) * uint64_t(h) > picture_pixel_cap)
        return image_fail(error, "not the size asked for");
    if (png_chunk_runs_past_the_end(data, size)) return image_fail(error, "damaged picture: a part runs past the end");
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &comps, 4);
    if (!rgba) return image_fail(error, stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    const bool same = w == width && h == height;
    if (same) rgba_to_argb(rgba, w, h, static_cast<uint8_t*>(rows), pitch);
    stbi_image_free(rgba);
    return same || image_fail(error, "not the size asked for");
}

bool decode_image(const uint8_t* data, size_t size, decoded_image& out, std::string* error) {
    int w = 0, h = 0;
    if (!image_size(data, size, w, h)) {
        if (!data || size == 0 || size > size_t(INT_MAX)) return image_fail(error, "no image data");
        return image_fail(error, stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    }
    if (uint64_t(w) * uint64_t(h) > picture_pixel_cap) return image_fail(error, "more pixels than a picture may have");
    std::vector<uint32_t> argb(size_t(w) * size_t(h));
    if (!decode_image_into(data, size, w, h, argb.data(), size_t(w) * 4, error)) return false;
    out.width = w;
    out.height = h;
    out.argb = std::move(argb);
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

namespace {

void append_png_bytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

}  // namespace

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
    std::vector<uint8_t> file;
    if (!path || !stbi_write_png_to_func(append_png_bytes, &file, width, height, comps, bytes.data(), width * comps))
        return false;
    // Through the checked open: a FIFO or a device in the picture's place is refused.
    FILE* f = platform::open_file(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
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
    if (!stbi_write_png_to_func(append_png_bytes, &out, width, height, 4, rgba.data(), width * 4)) out.clear();
    return out;
}

}  // namespace gpu
