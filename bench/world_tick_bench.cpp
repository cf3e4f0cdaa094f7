// The world tick on the demo data: the demo world after a restart, its
// player's region grown to 250 ... 4,000 objects by fighter formations of
// two sides at war spawned through the factory around the region's
// locations, then one world tick of 100 ms (the update marks, the trail
// markers, every marked region's update with its think steps, the manned
// craft) as the main loop runs it, with the program log closed and open.
//
// The reference in the same run is the same tick with the searches of the
// think walking the region's list (`region_index_enabled` off: the form
// the index replaced), at the same sizes, so the growth of both shows; a
// second reference is the tick as it ran before the index followed the
// objects linked and unlinked within a tick and before the shot scan
// looked only at the objects near each shot's path; a third is the tick
// as it ran before the collision pass took each object's handle from its
// list walk and read only the timers of idle beam entries, before owned
// blocks kept their bytes beside their record, before the index build read
// the positions once and before the tick asked an index for the scripted
// objects an event concerns (each script event walking the world); a
// fourth is the tick with the walks waiting on each record (nothing asked
// for ahead, as before the walks looked ahead); a fifth is the tick with
// the light walks looking ahead but the update, the beam scan and the
// forgetting walk not asking for the blocks, targets and models ahead; a
// sixth is the tick with the records made from the general heap, as before
// they had a pool of their own (`dynamic_record_pool_enabled` off). A
// further case has every craft of the region think in the one tick, with
// the same references. The sizes 250, 1,000 and 4,000 are 1x, 4x and 16x.
//
// The machine's own memory at these working sets is a reference of its own
// (BM_ReferenceMemoryWalk): a walk over as many separately allocated blocks
// of a record's size, each linked to the next in the order they were made
// (the order the tick walks its spawned list), reading of each the lines the
// update loop reads first; its growth per doubling is what the memory system
// alone adds at that size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/core.h"
#include "demo_data.h"
#include "demo_world.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

using qvbench::grow_world;
using qvbench::grown_world;
using qvbench::world_open;

// Which form of the tick runs: today's, or one of the references.
enum class form {
    now,
    plain_walk,    // the think's searches walk the region's list
    last,          // handles looked up per pair, idle beam entries read whole, blocks apart from their
                   // records, the index built from the objects' own positions, a walk
                   // of the world per script event
    before_both,   // as `last`, and the index rebuilt on links, every object for every shot
    no_walk_ahead, // the walks wait on each record (nothing asked for ahead)
    no_update_ahead, // the light walks look ahead, the update and the blocks do not
    heap_records,    // the records from the general heap, not their pool
};

// Sets the switches of `f` (before the world is made: the same for its
// making; the block layout holds for the blocks made from then on).
void use(form f) {
    const bool older = f == form::last || f == form::before_both;
    region_index_enabled = f != form::plain_walk;
    region_index_follows_links = f != form::before_both;
    crash_shot_broad_phase = f != form::before_both;
    crash_pass_lean = !older;
    region_index_compact_build = !older;
    block_bytes_beside = !older;
    script_listener_index_enabled = f == form::now || f == form::plain_walk || f == form::no_walk_ahead ||
                                    f == form::no_update_ahead || f == form::heap_records;
    region_walk_ahead = f != form::no_walk_ahead;
    region_update_ahead = f != form::no_walk_ahead && f != form::no_update_ahead;
    dynamic_record_pool_enabled = f != form::heap_records;
}

void tick(benchmark::State& state, bool log_open, form f) {
    const int total = int(state.range(0));
    use(f);
    region* r = grown_world(state, total);
    if (!r) {
        use(form::now);
        return;
    }
    if (log_open) single_player_log_open();
    // A few ticks first: the formations' first thinks come a second on.
    for (int i = 0; i < 20; ++i) {
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    for (auto _ : state) {
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    log_reset();
    use(form::now);
    state.counters["objects"] = double(r->dynamic_count);
    state.SetItemsProcessed(state.iterations() * total);
}

// The world changes as it runs (formations close, fight, die), so every
// size runs the same number of ticks from the same start: a time-bound
// count would give the small sizes hundreds of ticks of a later battle.
constexpr int measured_ticks = 40;

void sizes(benchmark::internal::Benchmark* b) {
    for (int total : {250, 500, 1000, 2000, 4000}) b->Arg(total);
    b->Unit(benchmark::kMillisecond)->Iterations(measured_ticks);
}

void BM_WorldTick(benchmark::State& s) { tick(s, false, form::now); }
void BM_WorldTickLogOpen(benchmark::State& s) { tick(s, true, form::now); }
void BM_ReferencePlainWalkTick(benchmark::State& s) { tick(s, false, form::plain_walk); }
void BM_ReferencePlainWalkTickLogOpen(benchmark::State& s) { tick(s, true, form::plain_walk); }
void BM_ReferenceLastTickLogOpen(benchmark::State& s) { tick(s, true, form::last); }
void BM_ReferenceBeforeTickLogOpen(benchmark::State& s) { tick(s, true, form::before_both); }
void BM_ReferenceNoWalkAheadTickLogOpen(benchmark::State& s) { tick(s, true, form::no_walk_ahead); }
void BM_ReferenceNoUpdateAheadTickLogOpen(benchmark::State& s) { tick(s, true, form::no_update_ahead); }
void BM_ReferenceHeapRecordsTickLogOpen(benchmark::State& s) { tick(s, true, form::heap_records); }
BENCHMARK(BM_WorldTick)->Apply(sizes);
BENCHMARK(BM_WorldTickLogOpen)->Apply(sizes);
BENCHMARK(BM_ReferencePlainWalkTick)->Apply(sizes);
BENCHMARK(BM_ReferencePlainWalkTickLogOpen)->Apply(sizes);
BENCHMARK(BM_ReferenceLastTickLogOpen)->Apply(sizes);
BENCHMARK(BM_ReferenceBeforeTickLogOpen)->Apply(sizes);
BENCHMARK(BM_ReferenceNoWalkAheadTickLogOpen)->Apply(sizes);
BENCHMARK(BM_ReferenceNoUpdateAheadTickLogOpen)->Apply(sizes);
BENCHMARK(BM_ReferenceHeapRecordsTickLogOpen)->Apply(sizes);

// Every craft of the region thinks in the one tick (their countdowns set to
// 0 before it, untimed), with the log open.
void all_think(benchmark::State& state, form f) {
    const int total = int(state.range(0));
    use(f);
    region* r = grown_world(state, total);
    if (!r) {
        use(form::now);
        return;
    }
    single_player_log_open();
    for (auto _ : state) {
        state.PauseTiming();
        for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) d->think_countdown = 0;
        state.ResumeTiming();
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    log_reset();
    use(form::now);
    state.counters["objects"] = double(r->dynamic_count);
    state.SetItemsProcessed(state.iterations() * total);
}
void think_sizes(benchmark::internal::Benchmark* b) {
    for (int total : {250, 1000, 2000, 4000}) b->Arg(total);
    b->Unit(benchmark::kMillisecond)->Iterations(10);
}
void BM_EveryCraftThinks(benchmark::State& s) { all_think(s, form::now); }
void BM_ReferenceLastEveryCraftThinks(benchmark::State& s) { all_think(s, form::last); }
void BM_ReferenceBeforeEveryCraftThinks(benchmark::State& s) { all_think(s, form::before_both); }
void BM_ReferencePlainWalkEveryCraftThinks(benchmark::State& s) { all_think(s, form::plain_walk); }
void BM_ReferenceNoWalkAheadEveryCraftThinks(benchmark::State& s) { all_think(s, form::no_walk_ahead); }
void BM_ReferenceNoUpdateAheadEveryCraftThinks(benchmark::State& s) { all_think(s, form::no_update_ahead); }
void BM_ReferenceHeapRecordsEveryCraftThinks(benchmark::State& s) { all_think(s, form::heap_records); }
BENCHMARK(BM_EveryCraftThinks)->Apply(think_sizes);
BENCHMARK(BM_ReferenceLastEveryCraftThinks)->Apply(think_sizes);
BENCHMARK(BM_ReferenceBeforeEveryCraftThinks)->Apply(think_sizes);
BENCHMARK(BM_ReferencePlainWalkEveryCraftThinks)->Apply(think_sizes);
BENCHMARK(BM_ReferenceNoWalkAheadEveryCraftThinks)->Apply(think_sizes);
BENCHMARK(BM_ReferenceNoUpdateAheadEveryCraftThinks)->Apply(think_sizes);
BENCHMARK(BM_ReferenceHeapRecordsEveryCraftThinks)->Apply(think_sizes);

// The memory reference: `state.range(0)` blocks of a record's size, each
// allocated on its own as the records are, written once so their pages are
// there; each holds the address of the next where the record's link is (a
// pointer in place of the tick's handle, so the walk waits on each block as
// the tick's waits on each record). One walk reads a byte at each of the
// update's first offsets (`whole_record`: at every line of the block).
void memory_walk(benchmark::State& state, bool whole_record) {
    const size_t count = size_t(state.range(0));
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    blocks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        blocks.emplace_back(new unsigned char[sizeof(dynamic)]);
        std::memset(blocks.back().get(), int(i), sizeof(dynamic));
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // the record's layout is fixed (see its checks)
    const size_t link_at = offsetof(dynamic, next) & ~size_t(7);
#pragma GCC diagnostic pop
    for (size_t i = 0; i < count; ++i) {
        unsigned char* after = i + 1 < count ? blocks[i + 1].get() : nullptr;
        std::memcpy(blocks[i].get() + link_at, &after, sizeof after);
    }
    std::vector<size_t> offsets;
    if (whole_record) {
        for (size_t at = 0; at < sizeof(dynamic); at += 64) offsets.push_back(at);
    } else {
        const std::span<const size_t> first = update_first_reads();
        offsets.assign(first.begin(), first.end());
    }
    std::vector<size_t> lines;
    for (size_t at : offsets) {
        const size_t line = (at + size_t(reinterpret_cast<uintptr_t>(blocks[0].get()))) / 64;
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (const unsigned char* block = blocks[0].get(); block;) {
            for (size_t at : offsets) sum += block[at];
            std::memcpy(&block, block + link_at, sizeof block);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lines"] = double(lines.size());
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}
void memory_sizes(benchmark::internal::Benchmark* b) {
    for (int total : {250, 500, 1000, 2000, 4000}) b->Arg(total);
    b->Unit(benchmark::kMicrosecond);
}
void BM_ReferenceMemoryWalk(benchmark::State& s) { memory_walk(s, false); }
void BM_ReferenceMemoryWalkWholeRecord(benchmark::State& s) { memory_walk(s, true); }
BENCHMARK(BM_ReferenceMemoryWalk)->Apply(memory_sizes);
BENCHMARK(BM_ReferenceMemoryWalkWholeRecord)->Apply(memory_sizes);

// Spawning the objects of a region, one formation of 4 at a time, with the
// program log open (each link runs its share of the list's cycle check).
void BM_SpawnWithLogOpen(benchmark::State& state) {
    const int total = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (!world_open()) {
            state.SkipWithError("the demo world does not open");
            return;
        }
        world_restart();
        single_player_log_open();
        state.ResumeTiming();
        grow_world(state, total);
        state.PauseTiming();
        log_reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_SpawnWithLogOpen)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
