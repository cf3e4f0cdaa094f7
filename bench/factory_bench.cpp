// Launches per kind from a carrier with every kind of hardpoint (gun
// mounts, turrets, a tube, bays and pod points), 1,000 at a time into one
// region, against the reference of the bare object set-up the factory
// starts from (`dynamic::init` and linking, no hardpoint, no placement).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "world/world.h"

namespace {

constexpr int batch = 1000;
// These values serve as class indexes everywhere below, so they have to match the order of the
// rows the world pushes into its tables. Index 0 is left to the "NONE.3D" row.
enum : int16_t { t_carrier = 1, t_fighter, t_gun, t_missile, t_pod, t_total };

// Builds a list of n identical entries, each a structure of the number 1 and a reference to class
// `cls`: one_each(3, 2) gives two entries that both refer to class 3, t_gun.
class_var_desc one_each(uint16_t cls, int n) {
    std::vector<class_var_desc> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back(class_var_desc::structure({class_var_desc::number(1), class_var_desc::class_ref(cls)}));
    return class_var_desc::list(std::move(entries));
}

// Adds n two-point tags of one kind, spaced a unit apart along x and each pointing along +z: tag 1
// runs from (1, 0, 0) to (1, 0, 1).
void add_tags(zrModel& node, int kind, int n) {
    for (int i = 0; i < n; ++i) {
        zrTag t;
        t.kind = kind;
        t.pointCount = 2;
        t.points[0] = {float(i), 0, 0};
        t.points[1] = {float(i), 0, 1};
        node.addTag(&t);
    }
}

void add_group(const char* name, zrModel* root, float radius) {
    object_group* g = group_create(name);
    g->model = model_handles().insert(root);
    g->radius = radius;
    group_link(g);
}

// The class world and the carrier, once per process.
struct world {
    dynamic* carrier = nullptr;
    dynamic* target = nullptr;

    world() {
        // The models below are made with new, so the release hook has to be the matching delete.
        model_release = [](zrModel* m) { delete m; };
        const char* models[t_total] = {"NONE.3D", "CARRIER.3D", "FIGHTER.3D", "GUN.3D", "MISSILE.3D", "POD.3D"};
        // Row i must land at index i of both tables, which holds only if both are empty when this
        // loop starts.
        for (int i = 0; i < t_total; ++i) {
            objdef d{};
            d.class_type = int16_t(i == t_carrier ? 24 : 22);
            d.reload_ms = 300;
            d.lifetime_ms = 9000;
            d.max_speed = 1000;
            d.surface_speed = 50;
            d.weapon_range = 5000;
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            objdef_table.push_back(d);
            object_class_list.push_back({models[i], "", 0});
        }
        // The count is kept apart from the vector and has to be set to agree with the six rows
        // just pushed.
        objdef_count = t_total;
        // The bare 3, 2 and 5 given to one_each are t_gun, t_fighter and t_pod. No list refers to
        // the missile class; BM_missile passes it to the launch as a value instead.
        std::vector<class_desc> classes = {
            {"CARRIER", 1101, t_carrier, {},
             {{1, one_each(3, 2)}, {2, one_each(3, 2)}, {4, one_each(2, 2)}, {8, one_each(5, 2)}}},
            {"FIGHTER", 1201, t_fighter}, {"GUN", 1301, t_gun}, {"MISSILE", 1601, t_missile}, {"POD", 1701, t_pod},
        };
        if (auto bytes = class_file_bytes(classes)) class_read(*bytes, "objclass.dat");
        auto* model = new zrModel();
        // Two tags of each kind, as many as the entries in each of the carrier's lists.
        for (int kind : {TAG_GUN, TAG_TURRET, TAG_MISSILE, TAG_SHIP, TAG_POD}) add_tags(*model, kind, 2);
        add_group("CARRIER.3D", model, 100.0f);
        // Starts at the fighter because the carrier already has its tagged model; these models
        // carry no tags.
        for (int i = t_fighter; i < t_total; ++i) add_group(models[i], new zrModel(), 5.0f);
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        if (auto bytes = connect_file_bytes(list)) connect_read(*bytes, "connect.dat");
        object_group* g = group_create("Sol.3DC");
        group_link(g);
        regions[0].group = g->handle;
        // Marked loaded by hand, since the region is put together here rather than loaded.
        regions[0].loaded = 1;
        // The launcher and its target stand outside the region's list, so a
        // batch's objects can be freed without them.
        carrier = (new dynamic)->init(&regions[0], t_carrier, nullptr, false, false);
        target = (new dynamic)->init(&regions[0], t_fighter, nullptr, false, false);
        target->set_position(vec3d(1500, 0, 0));
    }
};

world& the_world() {
    // Built on the first call. Callers fetch it ahead of their timed loop, so the set-up is not
    // measured.
    static world w;
    return w;
}

// Frees what a batch made (timing paused).
void clear_region(benchmark::State& state) {
    state.PauseTiming();
    regions[0].release();
    // The count is zeroed along with the release so that each batch starts from an empty region
    // instead of adding to the last one's total.
    regions[0].dynamic_count = 0;
    state.ResumeTiming();
}

// Times batches of 1,000 launches by the same carrier at the same target, emptying the region
// between batches so that its size at the start of each is the same.
void launches(benchmark::State& state, int kind, int index, int value, const char* model) {
    world& w = the_world();
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            // Cleared before each launch so that no wait left by the previous one carries over to
            // the next.
            w.carrier->refire_ms = 0;
            benchmark::DoNotOptimize(launch_object(&regions[0], kind, index, w.target, w.carrier, value, model, 1.0f, 0));
        }
        clear_region(state);
    }
    // The reported time is for a batch, while the item rate counts single launches: 2 ms an
    // iteration means 2 µs a launch, or 500,000 items a second.
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_gunfire(benchmark::State& s) { launches(s, launch_gunfire, 0, 0, nullptr); }
void BM_turret_aimed(benchmark::State& s) { launches(s, launch_turret_aimed, 1, 0, nullptr); }
void BM_missile(benchmark::State& s) { launches(s, launch_missile, 0, t_missile, nullptr); }
void BM_bay_craft(benchmark::State& s) { launches(s, launch_from_bay, 1, 0, nullptr); }
void BM_escape_pod(benchmark::State& s) { launches(s, launch_escape_pod, 0, 0, nullptr); }
// The only launch here that names a model; "POD.3D" is the name in the class list's t_pod row.
void BM_beside(benchmark::State& s) { launches(s, launch_beside_left, 0, 0, "POD.3D"); }
BENCHMARK(BM_gunfire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_turret_aimed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_missile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bay_craft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_escape_pod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_beside)->Unit(benchmark::kMillisecond);

// The reference: the same objects set up and linked without the factory.
void BM_reference_bare_init(benchmark::State& state) {
    // Needed for more than the carrier: the first call also fills the class tables and the region
    // that init uses.
    world& w = the_world();
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            auto* d = new dynamic;
            d->init(&regions[0], t_pod, w.carrier, false, false);
            // Linking is part of the measured cost, and it also puts the object in the region's
            // list, from which clear_region frees it.
            regions[0].add_dynamic(d, nullptr);
        }
        clear_region(state);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_reference_bare_init)->Unit(benchmark::kMillisecond);

}  // namespace
