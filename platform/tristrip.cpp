#include "platform/tristrip.h"

#include <meshoptimizer.h>

namespace platform {

namespace {
constexpr unsigned cache_size = 24;
}

std::vector<uint16_t> triangle_strip(std::span<const uint16_t> list, size_t vertex_count) {
    size_t count = list.size() - list.size() % 3;
    if (count == 0 || vertex_count == 0) return {};
    for (size_t i = 0; i < count; ++i)
        if (list[i] >= vertex_count) return {};  // the library asserts on such an index
    std::vector<unsigned> ordered(count);
    std::vector<unsigned> source(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count));
    meshopt_optimizeVertexCacheFifo(ordered.data(), source.data(), count, vertex_count, cache_size);
    // The bound covers the worst case of stitched strips, which may exceed
    // the list's own index count.
    std::vector<unsigned> strip(meshopt_stripifyBound(count));
    size_t n = meshopt_stripify(strip.data(), ordered.data(), count, vertex_count, 0);
    return std::vector<uint16_t>(strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace platform
