// The cost of a record's 4-byte references: every link a world tick follows
// (`next`, `target`, `leader` ...) is one head-handle resolve. 10,000 objects
// on the heap, each naming a random other one as its target; one pass reads
// every target's position. The reference is the same pass that reads each
// record's link slot but follows a native pointer, in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "dynamics/dynamics.h"

namespace {

constexpr int object_count = 10000;

struct world {
    std::vector<std::unique_ptr<dynamic>> objects;
    std::vector<dynamic*> raw_targets;  // the reference: a native pointer per object

    world() {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> pick(0, object_count - 1);
        for (int i = 0; i < object_count; ++i) {
            objects.push_back(std::make_unique<dynamic>());
            objects.back()->flags = object_placed | object_is_dynamic;
            objects.back()->position = {double(i), 0, 0};
        }
        for (auto& object : objects) {
            dynamic* target = objects[size_t(pick(rng))].get();
            object->target = head_handle(target);
            raw_targets.push_back(target);
        }
    }
    ~world() {
        objects.clear();
        object_handles_reset();
    }
};

void BM_HeadHandleResolve(benchmark::State& state) {
    world w;
    for (auto _ : state) {
        double sum = 0;
        for (auto& object : w.objects)
            if (dynamic* target = dynamic_resolve(object->target)) sum += target->position.x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * object_count);
}
BENCHMARK(BM_HeadHandleResolve);

void BM_RawPointerReference(benchmark::State& state) {
    world w;
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < w.objects.size(); ++i) {
            uint32_t slot = w.objects[i]->target.raw;  // the same read of the source record
            benchmark::DoNotOptimize(slot);
            if (dynamic* target = w.raw_targets[i]) sum += target->position.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * object_count);
}
BENCHMARK(BM_RawPointerReference);

}  // namespace
