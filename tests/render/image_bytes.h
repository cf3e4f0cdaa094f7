#pragma once
// Image files built byte by byte for the reader and loader tests.
#include <cstdint>
#include <string>
#include <vector>

namespace qvimg {

inline void put16(std::string& s, size_t at, unsigned v) {
    s[at] = char(v & 255);
    s[at + 1] = char((v >> 8) & 255);
}
inline void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 255);
}

// A TGA header of the given type, size, depth and descriptor, without ID field or colour map.
inline std::string tga_header(int type, int width, int height, int depth, int descriptor) {
    std::string h(18, '\0');
    h[2] = char(type);
    put16(h, 12, unsigned(width));
    put16(h, 14, unsigned(height));
    h[16] = char(depth);
    h[17] = char(descriptor);
    return h;
}

// An uncompressed 32-bit TGA of 0xAARRGGBB pixels, rows top first in `argb`.
inline std::string tga32(int width, int height, const std::vector<uint32_t>& argb, bool topDown = true) {
    std::string s = tga_header(2, width, height, 32, topDown ? 0x28 : 0x08);
    for (int r = 0; r < height; ++r) {
        int row = topDown ? r : height - 1 - r;
        for (int x = 0; x < width; ++x) {
            uint32_t p = argb[size_t(row) * size_t(width) + size_t(x)];
            s += char(p & 255);
            s += char((p >> 8) & 255);
            s += char((p >> 16) & 255);
            s += char(p >> 24);
        }
    }
    return s;
}

// A BMP: 24-bit, or 8-bit with a palette; rows stored bottom-up unless `topDown`.
// `pixels` holds 0xRRGGBB values (24-bit) or palette indices (8-bit), top row first.
inline std::string bmp(int width, int height, int bits, const std::vector<uint32_t>& pixels,
                       const std::vector<uint32_t>& palette = {}, bool topDown = false) {
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 14, 40);
    put32(s, 18, uint32_t(width));
    put32(s, 22, uint32_t(topDown ? -height : height));
    put16(s, 26, 1);
    put16(s, 28, unsigned(bits));
    put32(s, 10, bits == 8 ? 1078 : 54);
    if (bits == 8) {
        std::string pal(1024, '\0');
        for (size_t i = 0; i < palette.size() && i < 256; ++i) put32(pal, i * 4, palette[i]);
        s += pal;
    }
    int bytes = bits / 8;
    size_t stride = (size_t(width) * size_t(bytes) + 3) / 4 * 4;
    for (int r = 0; r < height; ++r) {
        int row = topDown ? r : height - 1 - r;
        std::string line(stride, '\0');
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(row) * size_t(width) + size_t(x)];
            if (bits == 8) {
                line[size_t(x)] = char(p);
            } else {
                line[size_t(x) * 3] = char(p & 255);
                line[size_t(x) * 3 + 1] = char((p >> 8) & 255);
                line[size_t(x) * 3 + 2] = char((p >> 16) & 255);
            }
        }
        s += line;
    }
    put32(s, 2, uint32_t(s.size()));
    return s;
}

}  // namespace qvimg
