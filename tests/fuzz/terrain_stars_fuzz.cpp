// The star catalogue reader over any text: it never keeps more stars than
// its room, every kept star is a bright opaque grey point on the sphere of
// radius 50, and at most 10,000 lines are read.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terrain/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int32_t room = size > 0 ? int32_t(data[0] % 64) : 0;
    std::vector<ded2SkyVertex> stars(size_t(room) + 1);
    stars.back().colour = 0xDEADBEEFu;
    int32_t count = -1;
    ded2ParseStars(text, stars.data(), room, &count);
    if (count < 0 || count > room || stars.back().colour != 0xDEADBEEFu) std::abort();
    for (int32_t i = 0; i < count; ++i) {
        const ded2SkyVertex& s = stars[size_t(i)];
        const uint32_t c = s.colour;
        const uint32_t grey = c & 255u;
        if ((c >> 24) != 255u || ((c >> 16) & 255u) != grey || ((c >> 8) & 255u) != grey || grey <= 128u) std::abort();
        const double r = std::sqrt(double(s.x) * s.x + double(s.y) * s.y + double(s.z) * s.z);
        if (!(std::fabs(r - 50.0) < 0.01)) std::abort();
    }
    return 0;
}
