#pragma once
// Triangle strips for skinned and naval meshes, over meshoptimizer's
// stripifier. The triangles are first ordered for a 24-entry vertex cache;
// separate strips are stitched by degenerate triangles (no restart index), so
// one section is always one strip.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// One strip holding every triangle of `list` (three indices each, all below
// `vertex_count`) once, with its winding; empty for an empty list or an index
// out of range. A strip of
// n indices draws n - 2 triangles, the degenerate ones included.
std::vector<uint16_t> triangle_strip(std::span<const uint16_t> list, size_t vertex_count);

}  // namespace platform
