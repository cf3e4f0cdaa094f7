#pragma once
// A console device with vertex-buffer memory for benchmarks of the 2D
// layer: locks hand out the memory, draws only count their calls and
// primitives (benchmarks may not use the tests' recording device).
#include <cstddef>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"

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

// The reference of the HUD frame benchmarks: seconds to write `count` line
// vertices straight into an array (the mean of 1000 rounds).
inline double line_vertex_array_seconds(size_t count) {
    std::vector<GFXVERTEXT> array(count);
    constexpr int rounds = 1000;
    const double start = platform::seconds_now();
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < array.size(); ++i)
            array[i] = {float(i * 7 % 620), float(i * 13 % 460), 0.999f, 1.0f, 0xFFFFA92Au};
        benchmark::DoNotOptimize(array.data());
    }
    return (platform::seconds_now() - start) / rounds;
}
