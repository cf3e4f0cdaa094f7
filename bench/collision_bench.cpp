// The region collision pass over 250, 1,000 and 2,000 craft on crossing
// paths and 300 shots in flight, in one region: with the sweep over the
// tick boxes and with the plain pair loop (the reference, in the same run),
// the craft's models either twelve-triangle boxes or 960-triangle hulls.
// Each iteration first puts every craft and shot back on its tick segment
// (a few stores per object), so every pass sees the same contacts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "one_region.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "world/world.h"

namespace {

// A closed hull of `rings` x `segments` quads (two triangles each) about the
// origin, `size` across; model axes.
zrModel* bench_hull(int rings, int segments, float size) {
    auto* node = new zrModel;
    auto* m = new zrMesh;
    m->name = "hull";
    for (int i = 0; i <= rings; ++i) {
        const float lat = 3.14159265f * float(i) / float(rings) - 1.5707963f;
        for (int j = 0; j < segments; ++j) {
            const float lon = 6.2831853f * float(j) / float(segments);
            zrVertex v{};
            v.x = size * std::cos(lat) * std::cos(lon);
            v.y = size * std::sin(lat);
            v.z = size * std::cos(lat) * std::sin(lon);
            m->vertices.push_back(v);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const auto at = [segments](int r, int s) { return uint16_t(r * segments + (s % segments)); };
            m->listIndices.insert(m->listIndices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
            m->listIndices.insert(m->listIndices.end(), {at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
        }
    for (int k = 0; k < 3; ++k) m->boundsMin[k] = -size, m->boundsMax[k] = size;
    m->refCount = 1;
    node->mesh = m;
    return node;
}

struct bench_mover {
    object_core* o;
    vec3d from, to, velocity;
};

void collision_pass(benchmark::State& state, bool sweep) {
    const int craft = int(state.range(0));
    const bool triangles = state.range(1) != 0;
    qvbench::one_region world;
    objdef_table.assign(2, objdef{});
    objdef_count = 2;
    objdef_table[0].class_type = 22;
    objdef_table[0].max_speed = 400;
    objdef_table[1].class_type = 0;  // the shots' class
    object_group* g = group_create("HULL.3D");
    g->model = model_handles().insert(triangles ? bench_hull(20, 24, 10) : bench_hull(1, 4, 10));
    group_link(g);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-6000, 6000), speed(-300, 300);
    std::vector<bench_mover> movers;
    for (int i = 0; i < craft; ++i) {
        const vec3d at(place(random), place(random), place(random) / 4);
        dynamic* d = qvbench::add_ai_craft(at);
        d->radius = 15;
        d->group = g->handle;
        d->shield = d->shield_max = 1 << 30;
        const vec3d v(speed(random), speed(random), speed(random) / 4);
        movers.push_back({d, at, vec3d_add(at, vec3d_scale(v, 0.1f)), v});
    }
    for (int i = 0; i < 300; ++i) {
        auto* s = new object_core;
        s->flags = object_placed | object_is_shot;
        s->core_def = objdef_handle(1);
        s->life = life_active;
        s->damage = 1;
        s->radius = 1;
        const vec3d at(place(random), place(random), place(random) / 4);
        const vec3d v(speed(random) * 10, speed(random) * 10, 0);
        regions[0].add_shot(s);
        movers.push_back({s, at, vec3d_add(at, vec3d_scale(v, 0.1f)), v});
    }
    crash_broad_phase = sweep;
    const int pairs_before = crash_contact.pair_tests;
    for (auto _ : state) {
        for (bench_mover& m : movers) {
            m.o->collision_start = m.from;
            m.o->tick_start = m.o->position = m.o->transform.origin = m.to;
            m.o->velocity = m.velocity;
            m.o->lifetime = 1000;
            if (dynamic* d = m.o->as_dynamic()) d->shield = 1 << 30, d->life = life_active;
        }
        crash_region_pass(regions[0]);
    }
    crash_broad_phase = true;
    state.counters["pair_tests"] = benchmark::Counter(double(crash_contact.pair_tests - pairs_before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * craft);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int triangles : {0, 1})
        for (int craft : {250, 1000, 2000}) b->Args({craft, triangles});
    b->ArgNames({"craft", "hulls"});
    b->Unit(benchmark::kMillisecond);
}

void BM_CollisionPassSweep(benchmark::State& s) { collision_pass(s, true); }
void BM_ReferencePairLoop(benchmark::State& s) { collision_pass(s, false); }
void BM_ReferenceSort2000(benchmark::State& s) { qvbench::sort_reference(s, 2000); }
BENCHMARK(BM_CollisionPassSweep)->Apply(sizes);
BENCHMARK(BM_ReferencePairLoop)->Apply(sizes);
BENCHMARK(BM_ReferenceSort2000);

}  // namespace
