// A picture read back from the game's window or a screenshot file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace qvtest {

// A picture read back, 0xAARRGGBB rows from the top.
struct window_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    bool empty() const { return argb.empty(); }
    // Pixels of the rectangle (inclusive) whose every channel is within
    // `tolerance` of the colour's.
    int count(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 40) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((at(x, y) >> shift) & 255) - int((colour >> shift) & 255)) <= tolerance;
                n += near;
            }
        return n;
    }
    // Pixels of the rectangle that differ from `other`'s by more than 40 in a channel.
    int changed(const window_picture& other, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int shift : {0, 8, 16})
                    if (std::abs(int((at(x, y) >> shift) & 255) - int((other.at(x, y) >> shift) & 255)) > 40) {
                        ++n;
                        break;
                    }
        return n;
    }
};

inline window_picture decode_picture(const std::string& bytes) {
    window_picture p;
    gpu::decoded_image image;
    if (bytes.empty() ||
        !gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr))
        return p;
    p.width = image.width;
    p.height = image.height;
    p.argb = image.argb;
    return p;
}

inline window_picture read_picture(const std::filesystem::path& path) { return decode_picture(read_file(path)); }

}  // namespace qvtest
