// Combat in one region of the demo world: its player's region grown to 500
// and 2,000 objects by fighter formations of two sides at war (guns and
// missiles), warmed up for 5 s of game time so that shots and missiles are
// in flight, then one world tick of 100 ms with the collision pass and the
// fire controls at work.
//
// The reference in the same run is the same region with the collision
// switch set and every craft holding fire, so what the fighting adds shows
// beside the tick it rides on.
#include <benchmark/benchmark.h>

#include "core/core.h"
#include "demo_world.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

void combat_tick(benchmark::State& state, bool fighting) {
    const int total = int(state.range(0));
    region* r = qvbench::grown_world(state, total);
    if (!r) return;
    disable_collision_detect = fighting ? 0 : 1;
    if (!fighting)
        for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) d->weapons_switch |= 1;
    for (int i = 0; i < 50; ++i) {
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    int shots = 0;
    for (object_head* s = head_resolve(r->shots); s; s = head_resolve(s->next)) ++shots;
    for (auto _ : state) {
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    disable_collision_detect = 0;
    state.counters["objects"] = double(r->dynamic_count);
    state.counters["shots"] = double(shots);
    state.SetItemsProcessed(state.iterations() * total);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int total : {500, 2000}) b->Arg(total);
    b->Unit(benchmark::kMillisecond);
}

void BM_CombatTick(benchmark::State& s) { combat_tick(s, true); }
void BM_ReferenceHoldFireNoCollisions(benchmark::State& s) { combat_tick(s, false); }
BENCHMARK(BM_CombatTick)->Apply(sizes);
BENCHMARK(BM_ReferenceHoldFireNoCollisions)->Apply(sizes);

}  // namespace
