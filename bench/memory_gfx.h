#pragma once
// A console device with vertex-buffer memory for benchmarks of the 2D
// layer: locks hand out the memory, draws only count their calls and
// primitives (benchmarks may not use the tests' recording device).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/render.h"

class MemoryGfx : public GfxCon {
public:
    struct buffer {
        int count;
        size_t vertexBytes;
        std::vector<uint8_t> bytes;
    };
    int createVertexBuffer(int count, int format, int) override {
        const size_t size = size_t(gfx_vertex_size(format));
        buffers.push_back({count, size, std::vector<uint8_t>(size_t(count) * size)});
        return int(buffers.size()) - 1;
    }
    void* lockVertexBuffer(int handle, int first, int, int) override {
        if (handle < 0 || handle >= int(buffers.size())) return nullptr;
        buffer& b = buffers[size_t(handle)];
        return first >= 0 && first <= b.count ? b.bytes.data() + size_t(first) * b.vertexBytes : nullptr;
    }
    int drawPrimitives(int, int, int count, int) override {
        ++draws;
        primitives += count;
        return 0;
    }
    std::vector<buffer> buffers;
    int64_t draws = 0;
    int64_t primitives = 0;
};
