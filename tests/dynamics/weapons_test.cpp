// Weapons in use: the missile decision of a craft and the lock of a
// station's tubes (counters, stock, ranges, heights, one missile per
// launcher and target), the target tests of turrets and searches, the
// turrets' choice of target, gun fire holds, and the flight of missiles,
// shots and grenades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "dynamics/object_setup.h"
#include "tests/dynamics/damage_fixture.h"
#include "dynamics/gun_mounts.h"
#include "render/render.h"
#include "tests/dynamics/tag_fixture.h"
#include "tests/support/box_group.h"
#include "tests/support/box_node.h"

namespace {

// A copy of a value, so that the test macros never bind a reference to a
// packed record field.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using qvtest::DamageFixture;

class Weapons : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        weapon_fire = {};
        objdef& m = objdef_table[shot];
        m.min_range = 100;
        m.max_range = 5000;
        m.lock_count = 500;
        m.max_speed = 400;
        m.cruise_speed = 200;
        m.surface_speed = 100;
        m.thrust_gain = 1.0f;
        m.lifetime_ms = 30000;
        object_class_list[shot].flags = 0x1000 | 0x800;  // a space and air missile
        object_class_list[fighter].flags = 0x1000 | 0x800;
        objdef_table[fighter].tube_count = 2;
        objdef_table[fighter].tube_reload_ms = 4000;
        objdef_table[fighter].weapon_range = 3000;
    }
    void TearDown() override {
        for (objdef& d : objdef_table) block_free(d.turret_mounts), block_free(d.tube_data), block_free(d.mount_data);
        weapon_fire = {};
        DamageFixture::TearDown();
    }

    // A launcher with `tubes` tube records and one stock entry of missiles.
    static dynamic* launcher(int class_index, int16_t missiles, int where = space) {
        dynamic* d = make(class_index, where);
        const int tubes = objdef_table[size_t(class_index)].tube_count;
        d->tubes = block_alloc(size_t(tubes) * sizeof(tube_entry), "test", __LINE__);
        d->missile_stock = block_alloc(sizeof(missile_stock_entry), "test", __LINE__);
        d->missile_kinds = 1;
        stock(*d)[0] = {missiles, int16_t(shot)};
        return d;
    }
    static std::span<tube_entry> tubes(dynamic& d) {
        auto b = block_bytes(d.tubes);
        return {reinterpret_cast<tube_entry*>(b.data()), b.size() / sizeof(tube_entry)};
    }
    static std::span<missile_stock_entry> stock(dynamic& d) {
        auto b = block_bytes(d.missile_stock);
        return {reinterpret_cast<missile_stock_entry*>(b.data()), b.size() / sizeof(missile_stock_entry)};
    }
    // Turret i of the class looks along `directions[i]` (object axes).
    static void turret_class(int class_index, std::initializer_list<vec3d> directions, int32_t range) {
        objdef& def = objdef_table[size_t(class_index)];
        def.turret_count = int16_t(directions.size());
        def.weapon_range = range;
        def.turret_mounts = block_alloc(directions.size() * tag_pair_bytes, "test", __LINE__);
        auto* pairs = reinterpret_cast<vec3d*>(block_bytes(def.turret_mounts).data());
        int i = 0;
        for (const vec3d& v : directions) pairs[2 * i] = vec3d(), pairs[2 * i + 1] = v, ++i;
    }
    // The object's turret records, each mount along its class table entry.
    static void give_turrets(dynamic& d) {
        const objdef& def = *d.definition();
        d.turrets = block_alloc(size_t(def.turret_count) * sizeof(turret_entry), "test", __LINE__);
        const vec3d* pairs = objdef_tag_pairs(def.turret_mounts, def.turret_count);
        for (int i = 0; i < def.turret_count; ++i)
            obj_transform_set_direction(turrets(d)[size_t(i)].mount, vec3d_sub(pairs[2 * i + 1], pairs[2 * i]));
    }
    static std::span<turret_entry> turrets(dynamic& d) {
        auto b = block_bytes(d.turrets);
        return {reinterpret_cast<turret_entry*>(b.data()), b.size() / sizeof(turret_entry)};
    }
    static void track(dynamic& d, std::initializer_list<dynamic*> list) {
        d.tracked = block_alloc(list.size() * sizeof(platform::handle32), "test", __LINE__);
        d.tracked_count = uint8_t(list.size());
        auto* h = reinterpret_cast<platform::handle32*>(block_bytes(d.tracked).data());
        for (dynamic* x : list) *h++ = head_handle(x);
    }
    static size_t shot_count() {
        size_t n = 0;
        for (auto* s = static_cast<object_core*>(head_resolve(regions[space].shots)); s;
             s = static_cast<object_core*>(head_resolve(s->next)))
            ++n;
        return n;
    }
    static void place(dynamic& d, vec3d p) {
        d.position = p;
        d.transform.origin = p;
    }
};

TEST_F(Weapons, MissileClassesSuitTheirTargetsByPlace) {
    struct row {
        int missile, target;
        bool surface, fits;
    };
    const row rows[] = {
        {0x1000, 0, false, true},        // a space missile in space, whatever the target
        {0x1000 | 0x400, 0, false, false},  // a ground missile never in space
        {0x800, 0x1000, false, false},   // no space flag
        {0x400, 0x400, true, true},      // ground against ground
        {0x400, 0x800, true, false},
        {0x800, 0x800, true, true},      // air against air
        {0x1000, 0x1000, true, false},   // space flags mean nothing on a surface
    };
    for (const row& r : rows) {
        object_class_list[shot].flags = r.missile;
        EXPECT_EQ(missile_can_engage(&regions[r.surface ? surface : space], shot, r.target), r.fits)
            << r.missile << " " << r.target << " " << r.surface;
    }
}

TEST_F(Weapons, TheLockBuildsThenOneMissileLeavesAndTheOtherTubeHalves) {
    dynamic* d = launcher(fighter, 3);
    dynamic* foe = make(fighter);
    tubes(*d)[0].flight_ms = 0;
    tubes(*d)[1].reload_ms = 100;  // reloading: not considered
    launch_missiles(*d, *foe, 1000, false, 0);
    EXPECT_EQ(V(tubes(*d)[0].flight_ms), 1);  // the lock starts
    EXPECT_EQ(V(stock(*d)[0].count), 3);

    // Two tubes with locks 600 and 400: the first fires, the other halves.
    tubes(*d)[0].flight_ms = 600;
    tubes(*d)[1] = {0, 400, 0};
    launch_missiles(*d, *foe, 1000, false, 0);
    EXPECT_EQ(V(stock(*d)[0].count), 2);
    EXPECT_EQ(V(tubes(*d)[0].flight_ms), 0);
    EXPECT_EQ(V(tubes(*d)[0].reload_ms), 4000);
    EXPECT_EQ(V(tubes(*d)[1].flight_ms), 200);
    EXPECT_EQ(V(d->refire_ms), 3000);
}

TEST_F(Weapons, NoMissileOutsideItsBandsOrWhileOneFliesAtTheTarget) {
    objdef_table[shot].height_low = -50;
    objdef_table[shot].height_high = 200;
    struct row {
        int32_t distance;
        bool use_height;
        float height;
        bool in_flight, cloak_holds, emd_on;
        bool fires;
    };
    const row rows[] = {
        {1000, false, 0, false, false, false, true},
        {100, false, 0, false, false, false, false},   // at the minimum range: outside
        {5000, false, 0, false, false, false, false},  // at the maximum range
        {1000, true, 300, false, false, false, false}, // too far above
        {1000, true, -60, false, false, false, false}, // too far below
        {1000, true, 150, false, false, false, true},
        {1000, false, 0, true, false, false, false},   // one flies at this target already
        {1000, false, 0, false, true, false, false},   // cloak tactics hold fire
        {1000, false, 0, false, false, true, false},   // its own EMD is on
    };
    // Outside a tick the region's list is walked for a missile in flight;
    // in a tick its index is asked (built before or after the missile).
    for (bool in_tick : {false, true}) {
        std::optional<region_index_scope> tick;
        if (in_tick) tick.emplace(regions[space]);
        for (const row& r : rows) {
            dynamic* d = launcher(fighter, 2);
            dynamic* foe = make(fighter);
            tubes(*d)[0].flight_ms = 1000;
            if (r.cloak_holds) d->cloak_tactics = 2;
            if (r.emd_on) d->event_bits = 0x80;
            if (r.in_flight) {
                dynamic* flying = make(shot);
                flying->home = head_handle(d);
                flying->target = head_handle(foe);
                region_index_retargeted(*flying);
            }
            launch_missiles(*d, *foe, r.distance, r.use_height, r.height);
            EXPECT_EQ(stock(*d)[0].count == 1, r.fires) << r.distance << " " << r.height << " in a tick " << in_tick;
        }
    }
}

TEST_F(Weapons, StationTubesAcquireLockAndLaunch) {
    objdef_table[station].tube_count = 2;
    objdef_table[station].tube_reload_ms = 2500;
    dynamic* s = launcher(station, 1);
    dynamic* foe = make(fighter);
    s->add_relation(foe, true);
    track(*s, {foe});
    place(*foe, vec3d(1000, 0, 0));
    tube_fire_control(*s);  // acquires
    EXPECT_EQ(V(tubes(*s)[0].value_8), int32_t(head_handle(foe).raw));
    tube_fire_control(*s);  // the lock starts
    EXPECT_EQ(V(tubes(*s)[0].flight_ms), 1);
    tubes(*s)[0].flight_ms = 500;
    tubes(*s)[1].flight_ms = 77;
    tube_fire_control(*s);
    EXPECT_EQ(V(stock(*s)[0].count), 0);
    EXPECT_EQ(V(tubes(*s)[0].reload_ms), 2500);
    EXPECT_EQ(V(tubes(*s)[1].flight_ms), 0);
    // With no stock left the tube lets its target go.
    tubes(*s)[0].reload_ms = 0;
    tube_fire_control(*s);
    EXPECT_EQ(V(tubes(*s)[0].value_8), 0);
}

TEST_F(Weapons, TurretsEngageHostileTargetsWithinTheirArcAndReach) {
    turret_class(warship, {vec3d(1, 0, 0)}, 1000);
    dynamic* ship = make(warship);
    give_turrets(*ship);
    struct row {
        const char* what;
        vec3d at;
        int target_class;
        bool hostile;
        int tweak;  // 1 cloaked, 2 not to be targeted, 3 derelict, 4 relation filter
        bool engages;
    };
    const row rows[] = {
        {"ahead", {500, 0, 0}, fighter, true, 0, true},
        {"at 45 degrees", {500, 500, 0}, fighter, true, 0, true},
        {"at 70 degrees", {200, 550, 0}, fighter, true, 0, false},
        {"behind", {-500, 0, 0}, fighter, true, 0, false},
        {"beyond twice the reach", {2100, 0, 0}, fighter, true, 0, false},
        {"a friend", {500, 0, 0}, fighter, false, 0, false},
        {"a person", {500, 0, 0}, person, true, 0, false},
        {"cloaked", {500, 0, 0}, fighter, true, 1, false},
        {"flagged", {500, 0, 0}, fighter, true, 2, false},
        {"derelict", {500, 0, 0}, fighter, true, 3, false},
        {"relation filter", {500, 0, 0}, fighter, true, 4, false},
    };
    for (const row& r : rows) {
        dynamic* x = make(r.target_class);
        place(*x, r.at);
        if (r.hostile) ship->add_relation(x, true);
        if (r.tweak == 1) x->cloak_state = 2;
        if (r.tweak == 2) x->state_bits = 0x20;
        if (r.tweak == 3) x->derelict = 1;
        if (r.tweak == 4) x->relation_filter = 1;
        EXPECT_EQ(can_engage(*ship, *x, 0), r.engages) << r.what;
    }
    // Class type 14 never turns its turrets on mines and its like.
    objdef_table[warship].class_type = 14;
    dynamic* mine_x = make(mine);
    place(*mine_x, vec3d(500, 0, 0));
    ship->add_relation(mine_x, true);
    EXPECT_FALSE(can_engage(*ship, *mine_x, 0));
}

TEST_F(Weapons, TurretsTakeFreeTargetsThenShareThenWait) {
    turret_class(warship, {vec3d(1, 0, 0), vec3d(1, 0, 0)}, 5000);
    dynamic* ship = make(warship);
    give_turrets(*ship);
    dynamic* a = make(fighter);
    dynamic* b = make(fighter);
    place(*a, vec3d(800, 0, 0));
    place(*b, vec3d(900, 0, 0));
    for (dynamic* x : {a, b}) ship->add_relation(x, true);

    track(*ship, {a, b});
    turret_fire_control(*ship);
    EXPECT_EQ(V(turrets(*ship)[0].target), head_handle(a));
    EXPECT_EQ(V(turrets(*ship)[1].target), head_handle(b));  // a is taken

    for (turret_entry& t : turrets(*ship)) t = turret_entry{};
    block_free(ship->tracked);
    track(*ship, {a});
    turret_fire_control(*ship);
    EXPECT_EQ(V(turrets(*ship)[0].target), head_handle(a));
    EXPECT_EQ(V(turrets(*ship)[1].target), head_handle(a));  // shared

    for (turret_entry& t : turrets(*ship)) t = turret_entry{};
    block_free(ship->tracked);
    ship->tracked_count = 0;
    turret_fire_control(*ship);
    EXPECT_EQ(V(turrets(*ship)[0].countdown_61), 300);  // nothing to shoot at

    // Hold fire and cloak tactics without bit 2 keep every turret still.
    for (uint8_t tactics : {uint8_t(1), uint8_t(2)}) {
        for (turret_entry& t : turrets(*ship)) t = turret_entry{};
        ship->cloak_tactics = tactics;
        turret_fire_control(*ship);
        EXPECT_EQ(V(turrets(*ship)[0].countdown_61), 0) << int(tactics);
    }
}

// A turret with a target in reach: a plain one fires at once when its line
// meets the target, else waits 300 ms; an aimed one (class flag 0x20000)
// starts its aim (the round class's aim time, the aim point at the weapon's
// reach along the target's direction) and the update step fires the round
// when the aim runs out.
TEST_F(Weapons, TurretsFireAtOnceOrAimAndTheUpdateFiresWhenTheAimRunsOut) {
    turret_class(warship, {vec3d(1, 0, 0)}, 5000);
    object_group* hull = qvtest::crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    objdef& round = objdef_table[shot];
    round.max_speed = 5000;
    round.lifetime_ms = 400;
    struct row {
        const char* what;
        uint32_t round_flags;
        bool blocked;
        size_t shots_at_once;
        int32_t wait;
    };
    const row rows[] = {
        {"plain, clear line", 0, false, 1, 0},
        {"plain, blocked line", 0, true, 0, 300},
        {"aimed", 0x20000, false, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        round.class_flags = r.round_flags;
        dynamic* ship = make(warship);
        dynamic* foe = make(fighter);
        dynamic* rock = make(freighter);
        for (dynamic* x : {ship, foe, rock}) x->group = hull->handle;
        ship->think_countdown = 1 << 30;
        ship->add_relation(foe, true);
        place(*foe, vec3d(1000, 0, 0));
        place(*rock, r.blocked ? vec3d(500, 0, 0) : vec3d(0, 3000, 0));
        give_turrets(*ship);
        turrets(*ship)[0].weapon_class = int16_t(shot);
        turrets(*ship)[0].target = head_handle(foe);
        const size_t before = shot_count();
        turret_fire_control(*ship);
        EXPECT_EQ(shot_count() - before, r.shots_at_once);
        EXPECT_EQ(V(turrets(*ship)[0].countdown_61), r.wait);
        if (r.round_flags) {
            EXPECT_EQ(V(turrets(*ship)[0].aiming_ms), 400);
            EXPECT_EQ(V(turrets(*ship)[0].byte_156), 1);
            EXPECT_NEAR(V(turrets(*ship)[0].aim_point.x), 5000, 1e-2);
            int ticks = 0;
            while (shot_count() == before && ticks < 10) ship->update(100), ++ticks;
            EXPECT_EQ(ticks, 4);  // 400 ms of aim
            EXPECT_EQ(shot_count() - before, 1u);
        }
        for (dynamic* x : {ship, foe, rock}) x->life = life_deactivated;
    }
    round.class_flags = 0;
}

TEST_F(Weapons, GunFireHoldsAndMissileDecisionsByTactics) {
    struct row {
        uint8_t tactics;
        uint8_t weapons_switch;
        vec3d target_at;
        bool launches;  // the missile decision runs (the lock starts)
    };
    const row rows[] = {
        {0, 0, {1000, 0, 0}, true},
        {0, 0, {1000, 900, 0}, true},    // within a quarter turn of the nose
        {0, 0, {-1000, 100, 0}, false},  // behind
        {0, 0, {-10, 1000, 0}, false},   // abeam, a little behind
        {4, 0, {1000, 0, 0}, true},      // drops its cloak to fire
        {6, 0, {1000, 0, 0}, false},     // with bit 1 no missiles
        {2, 0, {1000, 0, 0}, false},     // holds all fire
        {1, 0, {1000, 0, 0}, false},
        {0, 1, {1000, 0, 0}, false},     // hold fire ordered
    };
    for (const row& r : rows) {
        dynamic* d = launcher(fighter, 2);
        dynamic* foe = make(fighter);
        d->add_relation(foe, true);
        d->target = head_handle(foe);
        place(*foe, r.target_at);
        foe->velocity = vec3d(50, 0, 0);
        d->cloak_tactics = r.tactics;
        d->weapons_switch = r.weapons_switch;
        gun_fire_control(*d);
        EXPECT_EQ(tubes(*d)[0].flight_ms != 0, r.launches)
            << int(r.tactics) << " " << int(r.weapons_switch) << " " << V(r.target_at.x);
    }
}

// Guns: a craft that does not fly fires every mount at a target ahead
// within reach; one that flies (or keeps half its cloak) fires its forward
// guns only within the target's angular size, and with the cloak's bit 1
// within half the reach. With the friendly-fire hold a craft with another
// object on a gun's line waits 1,000..1,499 ms more instead; the target
// itself on the line holds nothing.
TEST_F(Weapons, GunsFireByReachAngularSizeAndTheFriendlyFireHold) {
    object_group* hull = qvtest::crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    objdef& def = objdef_table[fighter];
    def.tube_count = 0;
    def.mount_count = 1;
    def.reload_ms = 300;
    def.mount_data = block_alloc(tag_pair_bytes, "test", __LINE__);
    auto* pair = reinterpret_cast<vec3d*>(block_bytes(def.mount_data).data());
    pair[0] = vec3d(0, 0, 0), pair[1] = vec3d(1, 0, 0);
    struct row {
        const char* what;
        uint32_t class_flags;
        uint8_t tactics;
        vec3d target_at;
        bool hold_on;
        bool friend_between;
        int shots;
        bool waits;  // the friendly-fire wait
    };
    const row rows[] = {
        {"ahead in reach", 0, 0, {2000, 0, 0}, false, false, 1, false},
        {"beyond reach", 0, 0, {3200, 0, 0}, false, false, 0, false},
        {"flies, within its size", 8, 0, {2000, 40, 0}, false, false, 1, false},
        {"flies, off its size", 8, 0, {2000, 100, 0}, false, false, 0, false},
        {"half cloak, within half reach", 0, 6, {1200, 0, 0}, false, false, 1, false},
        {"half cloak, beyond half reach", 0, 6, {2000, 0, 0}, false, false, 0, false},
        {"cloak holding fire", 0, 2, {1200, 0, 0}, false, false, 0, false},
        {"friend between, no hold", 0, 0, {2000, 0, 0}, false, true, 1, false},
        {"friend between, hold", 0, 0, {2000, 0, 0}, true, true, 0, true},
        {"only the target on the line, hold", 0, 0, {2000, 0, 0}, true, false, 1, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        def.class_flags = r.class_flags;
        weapon_fire.friendly_fire_hold = r.hold_on;
        dynamic* d = make(fighter);
        d->mounts = block_alloc(sizeof(mount_entry), "test", __LINE__);
        reinterpret_cast<mount_entry*>(block_bytes(d->mounts).data())->weapon_class = int16_t(shot);
        dynamic* foe = make(fighter);
        d->radius = 10;
        foe->radius = 50;
        for (dynamic* x : {d, foe}) x->group = hull->handle;
        d->add_relation(foe, true);
        d->target = head_handle(foe);
        place(*foe, r.target_at);
        foe->velocity = vec3d(50, 0, 0);
        dynamic* other = make(freighter);
        other->group = hull->handle;
        place(*other, r.friend_between ? vec3d(600, 0, 0) : vec3d(0, 5000, 0));
        d->cloak_tactics = r.tactics;
        const size_t before = shot_count();
        gun_fire_control(*d);
        EXPECT_EQ(shot_count() - before, size_t(r.shots));
        if (r.waits) {
            EXPECT_GE(V(d->refire_ms), 1000);
            EXPECT_LT(V(d->refire_ms), 1500);
        } else {
            EXPECT_EQ(V(d->refire_ms) != 0, r.shots != 0);
        }
        for (dynamic* x : {d, foe, other}) x->life = life_deactivated;  // out of the later rows' lines
    }
    def.class_flags = 0;
}

TEST_F(Weapons, ACloserObjectBlocksTheLinesOfSightAndFire) {
    turret_class(warship, {vec3d(1, 0, 0)}, 5000);
    object_group* hull = qvtest::crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* ship = make(warship);
    dynamic* target = make(fighter);
    dynamic* rock = make(fighter);
    place(*target, vec3d(1000, 0, 0));
    for (dynamic* d : {ship, target, rock}) d->group = hull->handle;
    struct row {
        vec3d rock_at;
        bool rock_active, clear;
    };
    const row rows[] = {
        {{500, 0, 0}, true, false},   // between: blocks
        {{500, 200, 0}, true, true},  // aside
        {{1500, 0, 0}, true, true},   // behind the target
        {{500, 0, 0}, false, true},   // deactivated: blocks nothing
    };
    for (const row& r : rows) {
        place(*rock, r.rock_at);
        rock->life = r.rock_active ? life_active : life_deactivated;
        EXPECT_EQ(clear_line_to(*ship, *target), r.clear) << V(r.rock_at.x) << "," << V(r.rock_at.y);
        EXPECT_EQ(turret_line_of_fire(*ship, 0), r.clear ? target : rock) << V(r.rock_at.x) << "," << V(r.rock_at.y);
    }
    EXPECT_EQ(turret_line_of_fire(*ship, 1), nullptr);  // no such turret
    rock->life = life_active;
}

// A craft whose model carries gun mounts fires from their muzzles: gun n
// takes the n-th muzzle of the selected set's mounts, and a gun past the
// last muzzle has no line of fire even where the class's own gun table
// has an entry for it.
TEST_F(Weapons, LinesOfFireRunFromTheMountsMuzzlesAndEndWithThem) {
    GfxCon console;
    Gfx* saved = gfx;
    gfx = &console;
    model_desc desc;
    desc.root = qvtest::box_node("Hull", 2);
    model_node_desc mount = qvtest::box_node("turret_main", 1, {0, 1, 0});
    mount.children.push_back(qvtest::box_node("gun_a", 0.2f));
    desc.root.children.push_back(mount);
    std::optional<std::vector<uint8_t>> bytes = model_file_bytes(desc);
    ASSERT_TRUE(bytes);
    zrModel model;
    byte_reader in(*bytes);
    model.load(in, "ARMED.3D", nullptr, false);
    // Two muzzles, both along the model's z axis (the object's nose).
    add_tag(*model.getChild(0)->getChild(0), TAG_GUN, {0, 0, 1}, {0, 0, 2});
    add_tag(*model.getChild(0)->getChild(0), TAG_GUN, {0.5f, 0, 1}, {0.5f, 0, 2});
    const platform::handle32 model_handle = model_handles().insert(&model);

    objdef& def = objdef_table[fighter];
    def.mount_count = 3;  // the class's table: three guns pointing aside
    def.mount_data = block_alloc(3 * tag_pair_bytes, "test", __LINE__);
    auto* pairs = reinterpret_cast<vec3d*>(block_bytes(def.mount_data).data());
    for (int n = 0; n < 3; ++n) pairs[2 * n] = vec3d(0, 0, 0), pairs[2 * n + 1] = vec3d(0, 1, 0);
    object_group* hull = qvtest::crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* d = make(fighter);
    d->model = model_handle;
    dynamic* target = make(freighter);
    target->group = hull->handle;
    place(*target, vec3d(1000, 0, 0));
    EXPECT_EQ(mount_line_of_fire(*d, 0), target);
    EXPECT_EQ(mount_line_of_fire(*d, 1), target);
    EXPECT_EQ(mount_line_of_fire(*d, 2), nullptr);  // two muzzles only
    d->model = {};
    model_handles().erase(model_handle);
    gfx = saved;
}

TEST_F(Weapons, TargetsFitTheSearchersOrder) {
    objdef_table[fighter].class_flags = 8;  // flies
    struct row {
        int order, preferred, candidate;
        float distance;
        bool surface, fits;
    };
    const row rows[] = {
        {4, -1, station, 10, false, true},
        {4, 0, station, 10, false, true},  // no class named by its order
        {4, 26, fighter, 10, false, false},
        {4, 26, station, 10, false, true},
        {5, -1, mine, 10, false, true},
        {5, -1, fighter, 10, false, false},
        {6, -1, fighter, 10, false, true},   // the searcher flies
        {6, 20, fighter, 10, false, false},
        {6, -1, station, 10, false, false},
        {7, -1, station, 1100000, false, true},
        {7, -1, station, 1300000, false, false},
        {9, -1, station, 250000, true, false},
        {10, -1, station, 230000, true, true},
        {2, -1, station, 9e6f, false, true},
    };
    for (const row& r : rows) {
        const int where = r.surface ? surface : space;
        dynamic* s = make(fighter, where);
        dynamic* c = make(r.candidate, where);
        s->order = uint8_t(r.order);
        s->order_value = int32_t(uint16_t(int16_t(r.preferred)));
        place(*c, vec3d(r.distance, 0, 0));
        EXPECT_EQ(target_fits_order(*s, *c), r.fits) << r.order << " " << r.candidate << " " << r.distance;
    }
}

TEST_F(Weapons, MissilesLeadByDistance) {
    struct row {
        float distance, lead;
    };
    const row rows[] = {{300, 0}, {500, 0}, {800, -0.3f}, {1000, -0.5f}, {1500, 0.5f}, {3000, 2}, {9000, 2}};
    for (const row& r : rows) EXPECT_NEAR(missile_lead(r.distance), r.lead, 1e-4) << r.distance;
}

TEST_F(Weapons, GuidedMissilesTurnSlowAndSwingWhenTheTargetIsBehind) {
    dynamic* m = make(shot);
    dynamic* foe = make(fighter);
    m->target = head_handle(foe);
    m->lifetime = 30000;
    // Ahead: it turns towards the target and speeds up.
    place(*foe, vec3d(3000, 300, 0));
    guided_flight_step(*m, 100);
    EXPECT_EQ(V(m->maneuver), 2);
    EXPECT_GT(V(m->transform.axis(0).y), 0.0f);
    EXPECT_GT(V(m->speed), 0.0f);
    // Behind and far: it swings about its y axis and slows to its slow band.
    dynamic* n = make(shot);
    n->target = head_handle(foe);
    n->velocity = vec3d(300, 0, 0);
    place(*foe, vec3d(-3000, 0, 0));
    const vec3d before = n->transform.axis(0);
    guided_flight_step(*n, 1000);
    EXPECT_LT(vec3d_dot(before, n->transform.axis(0)), 0.1f);  // about 90 degrees in a second
    EXPECT_LT(V(n->speed), 0.0f);                                // towards the slow speed
    // A target freed in flight: the handle resolves to nothing, no steering.
    foe->vanish();
    regions[space].purge_dead(false);
    guided_flight_step(*m, 100);
    EXPECT_EQ(V(m->speed), 0.0f);
}

TEST_F(Weapons, ShotsMoveFallAndStay) {
    objdef_table[warship].class_flags = 0x800;  // a standing beam class
    struct row {
        int class_index;
        uint32_t flags;
        int where;
        vec3d velocity_after, position_after;
    };
    const row rows[] = {
        {shot, 0, space, {100, 0, 0}, {10, 0, 0}},
        {shot, 0x200000, space, {100, 0, 0}, {10, 0, 0}},            // ballistic: no gravity in space
        {shot, 0x200000, surface, {100, 0, -0.98f}, {10, 0, -0.098f}},  // falls on a surface
        {warship, 0, space, {100, 0, 0}, {0, 0, 0}},                  // a beam stays
    };
    for (const row& r : rows) {
        object_core s;
        s.class_index = int16_t(r.class_index);
        s.core_def = objdef_handle(r.class_index);
        s.region = region_handle(r.where);
        s.flags = r.flags;
        s.velocity = vec3d(100, 0, 0);
        shot_update(s, 100);
        EXPECT_NEAR(V(s.velocity.z), r.velocity_after.z, 1e-4) << r.flags;
        EXPECT_NEAR(V(s.position.x), r.position_after.x, 1e-4) << r.flags;
        EXPECT_NEAR(V(s.position.z), r.position_after.z, 1e-4) << r.flags;
        if (r.class_index == shot) EXPECT_EQ(V(s.tick_start.x), V(s.position.x));
    }
}

TEST_F(Weapons, GrenadesBounceComeToRestOrFlyStraight) {
    world_import.planet_surface_height = [](const region*, double, double, float* h) {
        *h = 0;
        return true;
    };
    struct row {
        int16_t type;
        int where;
        float vz;
        uint8_t state_after;
        float vz_after;
    };
    // One step of 0.1 s from 0.5 above the ground, radius 1: touching.
    const row rows[] = {
        {40, surface, -20, 3, -0.98f},     // never bounces: at rest at once
        {29, surface, -20, 1, 6.0f - 0.98f},  // bounces with 30 % of its vertical speed
        {29, surface, -5, 3, -0.98f},       // too slow: rests
    };
    for (const row& r : rows) {
        objdef_table[shot].class_type = r.type;
        dynamic* g = make(shot, r.where);
        g->radius = 1;
        place(*g, vec3d(0, 0, 0.5));
        g->velocity = vec3d(0, 0, r.vz);
        grenade_flight_step(*g, 0.1f);
        EXPECT_EQ(V(g->foot_value_1590), r.state_after) << r.type << " " << r.vz;
        EXPECT_NEAR(V(g->velocity.z), r.vz_after, 0.05) << r.type << " " << r.vz;
    }
    // In space it flies straight on.
    dynamic* g = make(shot, space);
    g->velocity = vec3d(10, 0, -10);
    grenade_flight_step(*g, 0.5f);
    EXPECT_NEAR(V(g->position.x), 5, 1e-4);
    EXPECT_NEAR(V(g->position.z), -5, 1e-4);
    EXPECT_EQ(V(g->velocity.z), -10.0f);
}

}  // namespace

// An orbital strike on a flat surface 100 units high: what the camera is
// told, the states of the fall, and what the impact leaves.
struct strike_record {
    std::vector<std::string> calls;
    std::vector<int> sequence;  // each state the fall passes through
};
strike_record strike_seen;

TEST_F(Weapons, AnOrbitalStrikeFallsInThreeStatesAndWipesOutItsImpactRadius) {
    objdef& w = objdef_table[shot];
    w.max_range = 200;   // the impact radius
    w.max_speed = 3000;
    struct row {
        uint8_t sub_kind;
        bool far_survives;
        const char* destroyed_planet;
    };
    const row rows[] = {{0, true, ""}, {10, false, "SOL SURFACE"}};
    for (const row& r : rows) {
        w.weapon_kind = r.sub_kind;
        strike_seen = {};
        world_import.planet_surface_height = [](const region*, double, double, float* h) {
            *h = 100;
            return true;
        };
        dynamics_import.strike_view = [](region* there, const vec3d& p, float distance, float spread) {
            strike_seen.calls.push_back("view " + std::string(there->name()) + " " + std::to_string(int(p.x)) + " " +
                                        std::to_string(distance) + " " + std::to_string(int(spread)));
        };
        dynamics_import.planet_set_destroyed = [](const char* name) { strike_seen.calls.push_back(name); };
        dynamics_import.planet_add_crater = [](region*, const vec3d& p, float radius) {
            strike_seen.calls.push_back("crater " + std::to_string(int(p.x)) + " " + std::to_string(int(p.z)) + " " +
                                        std::to_string(int(radius)));
        };
        damage_import.screen_flash = [](int kind) { strike_seen.calls.push_back("flash " + std::to_string(kind)); };
        dynamic* strike = make(shot, space);
        strike->order = 16;
        strike->nav_region = region_handle(surface);
        strike->landing_point = vec3d(1000, 2000, 0);
        dynamic* near = make(fighter, surface);
        place(*near, vec3d(1150, 2000, 100));
        dynamic* far = make(warship, surface);
        place(*far, vec3d(1000, 9000, 100));
        const platform::handle32 near_handle = head_handle(near), far_handle = head_handle(far);
        orbital_strike_begin(*strike);
        EXPECT_EQ(V(strike->order), 17);
        EXPECT_EQ(strike->region, region_handle(surface));
        EXPECT_FLOAT_EQ(V(strike->position.z), 2 * 200 + 15240.0f);
        EXPECT_TRUE(damage_import.guided_weapon_running());
        for (int step = 0; step < 2000 && strike->life == life_active; ++step) {
            guided_flight_step(*strike, 100);
            if (strike_seen.sequence.empty() || strike_seen.sequence.back() != orbital_strike_sequence)
                strike_seen.sequence.push_back(orbital_strike_sequence);
        }
        EXPECT_EQ(strike_seen.sequence, (std::vector<int>{1, 2, 3})) << int(r.sub_kind);
        EXPECT_EQ(V(strike->life), life_vanished);
        // A planet killer's purge frees what it destroyed: ask by handle.
        auto alive = [](platform::handle32 h) {
            const dynamic* d = dynamic_resolve(h);
            return d && d->life == life_active;
        };
        EXPECT_FALSE(alive(near_handle));
        EXPECT_EQ(alive(far_handle), r.far_survives) << int(r.sub_kind);
        std::vector<std::string> expected = {"view Sol surface 1000 45.720001 400", "flash 1"};
        if (*r.destroyed_planet) expected.push_back(r.destroyed_planet);
        expected.push_back("crater 1000 100 200");
        EXPECT_EQ(strike_seen.calls, expected) << int(r.sub_kind);
        EXPECT_EQ((regions[surface].flags & 0x20) != 0, !r.far_survives);
        orbital_strike_reset();
        EXPECT_FALSE(damage_import.guided_weapon_running());
    }
}

// A space region above a planet whose surface is the strike region.
class WeaponsOverPlanet : public Weapons {
protected:
    void describe_regions(std::vector<connect_region_desc>& list) override { describe_planet_and_gate(list); }
    void SetUp() override {
        Weapons::SetUp();
        object_group* g = group_from_handle(regions[space].group);
        for (region_location& l : region_locations(regions[space])) {
            auto* o = new object_core;
            o->region = region_handle(space);
            o->radius = 500;
            o->life = life_active;
            l.static_object = head_handle(o);
            group_add_static(*g, o);
        }
    }
};

TEST_F(WeaponsOverPlanet, AStrikeEnRouteDropsOnlyWithinReachOfItsPlanet) {
    objdef_table[shot].max_range = 200;
    object_core* planet =
        static_cast<object_core*>(head_resolve(region_locations(regions[space])[0].static_object));
    ASSERT_TRUE(planet && planet->is_planetary_location());
    struct row {
        float distance;  // from the planet's centre
        bool drops;
    };
    // The reach: the planet's radius, 50,000 and the weapon's own radius (10).
    for (const row& r : {row{50400, true}, row{50600, false}}) {
        dynamic* strike = make(shot, space);
        strike->radius = 10;
        strike->order = 16;
        strike->target = head_handle(planet);
        strike->nav_region = region_handle(surface);
        place(*strike, vec3d(r.distance, 0, 0));
        guided_flight_step(*strike, 10);
        EXPECT_EQ(V(strike->order), r.drops ? 17 : 16) << r.distance;
        EXPECT_EQ(strike->region, region_handle(r.drops ? surface : space)) << r.distance;
        EXPECT_EQ(orbital_strike_running(), r.drops) << r.distance;
        orbital_strike_reset();
    }
}
