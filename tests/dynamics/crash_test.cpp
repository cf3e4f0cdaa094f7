// Collision detection: the ray/triangle and model group tests, the segment
// test's axis rules, the pair test's reach and sweep, and the region pass's
// pair rules and shot scan (the response is recorded).
#include <gtest/gtest.h>

#include "dynamics/crash.h"
#include "dynamics/crash_response.h"
#include "render/render.h"
#include "tests/dynamics/damage_fixture.h"
#include "tests/support/box_group.h"

namespace {

using qvtest::crash_box_group;
using qvtest::DamageFixture;

TEST(CrashRayTriangle, TwoSidedWithinBoundsOnly) {
    const zrVector a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct row {
        zrVector origin, dir;
        bool hit;
        float t;
    };
    const row rows[] = {
        {{0.25f, 0.25f, 1}, {0, 0, -2}, true, 0.5f},   // from the front
        {{0.25f, 0.25f, -1}, {0, 0, 4}, true, 0.25f},  // from the back: two-sided
        {{0.75f, 0.75f, 1}, {0, 0, -2}, false, 0},     // beyond the long edge
        {{-0.1f, 0.5f, 1}, {0, 0, -2}, false, 0},      // outside an edge
        {{0.25f, 0.25f, 1}, {1, 0, 0}, false, 0},      // parallel to the plane
    };
    for (const row& r : rows) {
        float t = -1, u = 0, v = 0;
        EXPECT_EQ(crash_ray_triangle(r.origin, r.dir, a, b, c, t, u, v), r.hit) << r.origin.x << "," << r.origin.z;
        if (r.hit) EXPECT_NEAR(t, r.t, 1e-6);
    }
}

class CrashTest : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_recording = true;
        disable_collision_detect = 0;
    }
    void TearDown() override {
        standin_reset();
        disable_collision_detect = 0;
        DamageFixture::TearDown();
    }
    // Moves an object through the tick from `from` to `to`.
    static void sweep(object_core& o, vec3d from, vec3d to, float radius) {
        o.radius = radius;
        o.collision_start = from;
        o.tick_start = to;
        o.position = to;
        o.transform.origin = to;
    }
};

TEST_F(CrashTest, GroupRayTestFindsTheNearFaceAndKeepsTheBest) {
    object_group* g = crash_box_group("CRATE.3D", {-10, -10, -10}, {10, 10, 10});
    struct row {
        vec3d from, to;
        bool box_only;
        bool hit;
        float t;
    };
    const row rows[] = {
        {{-30, 0, 0}, {30, 0, 0}, false, true, 20.0f / 60},  // through: the near face
        {{30, 0, 0}, {-30, 0, 0}, false, true, 20.0f / 60},  // from the other side
        {{-30, 0, 0}, {30, 0, 0}, true, true, 20.0f / 60},   // the box triangles
        {{-30, 20, 0}, {30, 20, 0}, false, false, 0},        // passes beside it
        {{-30, 0, 0}, {-15, 0, 0}, false, false, 0},         // stops short
        {{-30, 0, 0}, {-15, 0, 0}, true, false, 0},
    };
    for (const row& r : rows) {
        float best = 0;
        crash_contact.face = -1;
        EXPECT_EQ(crash_group_ray_test(g, best, r.from, r.to, r.box_only, 0), r.hit) << r.from.x << " " << r.box_only;
        if (!r.hit) continue;
        EXPECT_NEAR(best, r.t, 1e-5);
        EXPECT_GE(crash_contact.face, 0);
        EXPECT_NEAR(crash_contact.normal.x, r.from.x < 0 ? -1 : 1, 1e-5);
    }
    // A nearer hit already found is kept.
    float best = 0.1f;
    EXPECT_FALSE(crash_group_ray_test(g, best, {-30, 0, 0}, {30, 0, 0}, false, 0));
    EXPECT_FLOAT_EQ(best, 0.1f);
    // The margin grows the bounds of a box-only test.
    best = 0;
    EXPECT_FALSE(crash_group_ray_test(g, best, {-30, 12, 0}, {30, 12, 0}, true, 0));
    EXPECT_TRUE(crash_group_ray_test(g, best, {-30, 12, 0}, {30, 12, 0}, true, 5));
    EXPECT_FALSE(crash_group_ray_test(nullptr, best, {0, 0, 0}, {1, 0, 0}, false, 0));
}

TEST_F(CrashTest, SegmentTestFollowsTheAxisRulesAndTheTargetsPlace) {
    // Long along model x (world y), thin along model y (world z) and z (world x).
    object_group* g = crash_box_group("BEAM.3D", {-100, -10, -10}, {100, 10, 10});
    dynamic* target = make(station);
    target->group = g->handle;
    sweep(*target, {1000, 0, 0}, {1000, 0, 0}, 150);
    object_core probe;
    // Along world y at the target's centre: met where model x is 100, world y -100.
    sweep(probe, {1000, -500, 0}, {1000, 500, 0}, 1);
    ASSERT_TRUE(crash_segment_test(*target, probe, target->position, true, false, 0));
    EXPECT_NEAR(crash_contact.point.x, 1000, 1e-3);
    EXPECT_NEAR(crash_contact.point.y, -100, 1e-3);
    // Along world x, 50 off the centre in y: met at world x 990.
    sweep(probe, {500, 50, 0}, {1500, 50, 0}, 1);
    ASSERT_TRUE(crash_segment_test(*target, probe, target->position, true, false, 0));
    EXPECT_NEAR(crash_contact.point.x, 990, 1e-3);
    // Along world z 50 off in x: beside the thin side.
    sweep(probe, {1050, 0, -500}, {1050, 0, 500}, 1);
    EXPECT_FALSE(crash_segment_test(*target, probe, target->position, true, false, 0));
    // Turned a quarter about z, the long side lies along world x.
    target->transform.set_axis(0, 0, 1, 0);
    target->transform.set_axis(1, -1, 0, 0);
    sweep(probe, {1050, 0, -500}, {1050, 0, 500}, 1);
    EXPECT_TRUE(crash_segment_test(*target, probe, target->position, true, false, 0));
    // A tiny target is hit at once by a grown segment, never by a kept one
    // that misses its model.
    target->radius = 0.5f;
    sweep(probe, {0, 9000, 0}, {1, 9000, 0}, 1);
    EXPECT_TRUE(crash_segment_test(*target, probe, target->position, false, false, 0));
    EXPECT_FALSE(crash_segment_test(*target, probe, target->position, true, false, 0));
}

TEST_F(CrashTest, SurfaceProbeFindsTheModelTopOrFallsBackToTheGround) {
    // A slab 200 wide whose top lies at world z 10 (model y is world z).
    object_group* g = crash_box_group("SLAB.3D", {-100, -10, -100}, {100, 10, 100});
    dynamic* slab = make(station, surface);
    slab->group = g->handle;
    slab->set_position(vec3d(500, 0, 0));
    static float ground = 0;
    world_import.planet_surface_height = [](const region*, double, double, float* h) {
        *h = ground;
        return true;
    };
    ground = -7;
    const region* r = &regions[surface];
    struct row {
        const char* name;
        vec3d from, to;
        bool with_slab;
        bool hit;
        float height;
    } rows[] = {
        {"down onto the top", {520, 30, 50}, {520, 30, -50}, true, true, 10},
        {"up from below meets the bottom", {520, 30, -50}, {520, 30, 0}, true, true, -10},
        {"beside the slab: the ground", {800, 0, 50}, {800, 0, -50}, true, false, -7},
        {"no object: the ground", {520, 30, 50}, {520, 30, -50}, false, false, -7},
    };
    for (const row& c : rows) {
        crash_contact.probe_hit = 1;
        EXPECT_FLOAT_EQ(crash_surface_probe(r, c.from, c.to, c.with_slab ? slab : nullptr), c.height) << c.name;
        EXPECT_EQ(crash_contact.probe_hit, c.hit ? 1 : 0) << c.name;
    }
    // Tilted a quarter turn about x, the slab's top faces world -y: the normal
    // follows its orientation into the world.
    slab->transform.set_axis(1, 0, 0, 1);
    slab->transform.set_axis(2, 0, -1, 0);
    crash_surface_probe(r, {520, -50, 30}, {520, 50, 30}, slab);
    ASSERT_EQ(crash_contact.probe_hit, 1);
    EXPECT_NEAR(crash_contact.point.y, -10, 1e-3);
    EXPECT_NEAR(crash_contact.surface_normal.y, -1, 1e-5);
    EXPECT_NEAR(crash_contact.surface_normal.z, 0, 1e-5);
    // Without terrain the ground is 0.
    world_import.planet_surface_height = nullptr;
    EXPECT_FLOAT_EQ(crash_surface_probe(r, {800, 0, 50}, {800, 0, -50}, slab), 0.0f);
}

TEST_F(CrashTest, PairTestReachSweepAndClosestApproach) {
    dynamic* a = make(fighter);
    dynamic* b = make(fighter);
    struct row {
        const char* what;
        vec3d a0, a1, b0, b1;
        int mode;
        bool same_target;
        bool hit;
    };
    // Radii 10 + 10: reach 40 in mode 1 and 2 spheres, 120 in mode 0, 160 side by side.
    const row rows[] = {
        {"at rest, inside reach", {0, 0, 0}, {0, 0, 0}, {39, 0, 0}, {39, 0, 0}, 1, false, true},
        {"at rest, beyond reach", {0, 0, 0}, {0, 0, 0}, {41, 0, 0}, {41, 0, 0}, 1, false, false},
        {"mode 0 triples it", {0, 0, 0}, {0, 0, 0}, {110, 0, 0}, {110, 0, 0}, 0, false, true},
        {"same target widens fourfold", {0, 0, 0}, {0, 0, 0}, {150, 0, 0}, {150, 0, 0}, 1, true, true},
        {"paths cross inside the tick", {-500, 0, 0}, {500, 0, 0}, {0, -500, 0}, {0, 500, 0}, 1, false, true},
        {"paths cross at different times", {-500, 0, 0}, {500, 0, 0}, {0, 500, 0}, {0, -100, 0}, 1, false, false},
        {"swept box rejects", {0, 0, 0}, {100, 0, 0}, {0, 0, 200}, {100, 0, 300}, 1, false, false},
        {"separating from contact", {0, 0, 0}, {-100, 0, 0}, {30, 0, 0}, {130, 0, 0}, 1, false, true},
    };
    for (const row& r : rows) {
        sweep(*a, r.a0, r.a1, 10);
        sweep(*b, r.b0, r.b1, 10);
        EXPECT_EQ(crash_pair_test(*a, *b, r.mode, r.same_target, false), r.hit) << r.what;
        EXPECT_EQ(crash_contact.hit, r.hit ? 1 : 0) << r.what;
    }
    // Mode 2 asks the models: without a model nothing is met.
    sweep(*a, {0, 0, 0}, {0, 0, 0}, 10);
    sweep(*b, {-100, 0, 0}, {0, 0, 0}, 10);
    EXPECT_FALSE(crash_pair_test(*a, *b, 2, false, false));
    EXPECT_EQ(crash_contact.hit, 1);  // the spheres met
    // Below radius 1.0 the grown segment test hits at once.
    a->radius = b->radius = 0.5f;
    b->collision_start = {-100, 0, 0};
    EXPECT_TRUE(crash_pair_test(*a, *b, 2, false, false));
    // An armed mine reaches 250 further for a full object it did not lay.
    dynamic* m = make(mine);
    sweep(*m, {0, 0, 0}, {0, 0, 0}, 10);
    sweep(*b, {500, 0, 0}, {500, 0, 0}, 10);
    EXPECT_EQ(m->is_armed_mine(), true);
    EXPECT_TRUE(crash_pair_test(*m, *b, 2, false, false));
    m->home = head_handle(b);
    EXPECT_FALSE(crash_pair_test(*m, *b, 2, false, false));
}

TEST_F(CrashTest, RegionPassPairRulesAndKinds) {
    object_group* g = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* a = make(fighter);
    dynamic* b = make(freighter);
    dynamic* missile = make(shot);
    a->group = b->group = g->handle;
    sweep(*a, {0, 0, 0}, {0, 0, 0}, 10);
    sweep(*b, {40, 0, 0}, {15, 0, 0}, 10);
    sweep(*missile, {-200, 0, 0}, {45, 0, 0}, 1);

    // Its launcher is the missile's only neighbour it never meets: it hits
    // b once and ends. The craft pair is found from the resting craft's
    // side (a resting mover's segment is empty) and exchanges velocities.
    missile->home = head_handle(a);
    objdef_table[fighter].max_speed = objdef_table[freighter].max_speed = 1000;
    b->velocity = {-250, 0, 0};
    crash_region_pass(regions[space]);
    EXPECT_EQ(a->grace_object, head_handle(b));
    EXPECT_EQ(b->grace_object, head_handle(missile));
    EXPECT_NE(missile->life, life_active);  // it went off
    EXPECT_EQ(a->event_bits & 0x01, 0x01);
    EXPECT_NEAR(+b->motion_dir.x, -1, 1e-6);
    EXPECT_NE(+a->velocity.x, 0);

    const auto untouched = [&] {
        a->grace_object = b->grace_object = {};
        a->grace_ms = b->grace_ms = 0;
        crash_region_pass(regions[space]);
        return !a->grace_object && !b->grace_object;
    };
    // A craft ramming its target on purpose gets no body response from it.
    a->target = head_handle(b);
    a->state = 2;
    EXPECT_TRUE(untouched());
    // Towing pairs, two fixed objects and non-candidates are skipped.
    a->state = 0;
    a->target = {};
    a->tow_target = head_handle(b);
    b->towed_by = head_handle(a);
    EXPECT_TRUE(untouched());
    a->tow_target = b->towed_by = {};
    a->maneuver = b->maneuver = 5;
    EXPECT_TRUE(untouched());
    a->maneuver = b->maneuver = 0;
    b->state = 12;  // beaming
    EXPECT_TRUE(untouched());
    EXPECT_EQ(b->event_bits & 0x01, 0);
    b->state = 0;
    EXPECT_FALSE(untouched());

    // The switch stops the pass: objects pass through each other.
    disable_collision_detect = 1;
    EXPECT_TRUE(untouched());
}
TEST_F(CrashTest, AMissileReachesByItsTargetsSizeAndItsHoming) {
    // The target's model is a box of 20; the missile (radius 1) passes it
    // at `miss` during the tick.
    object_group* g = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    struct row {
        const char* what;
        float radius;     // the target's
        bool homes;       // the missile's target is this object
        float speed;
        double miss;
        bool hit;
    } rows[] = {
        {"small target: three times the reach", 40, true, 1000, 240, true},
        {"small target: beyond it", 40, true, 1000, 250, false},
        {"mid-sized target: the spheres", 100, true, 1000, 200, true},
        {"mid-sized target: beyond them", 100, true, 1000, 205, false},
        {"large target: the spheres are not enough", 300, true, 1000, 50, false},
        {"large target: its model", 300, true, 1000, 5, true},
        {"homing slowly: only the model", 40, true, 10, 50, false},
        {"aimed elsewhere: only the model", 40, false, 1000, 50, false},
        {"aimed elsewhere: its model", 40, false, 1000, 5, true},
    };
    double base = 0;
    for (const row& r : rows) {
        base += 100000;
        dynamic* b = make(freighter);
        dynamic* missile = make(shot);
        b->group = g->handle;
        sweep(*b, {base, 0, 0}, {base, 0, 0}, r.radius);
        sweep(*missile, {base - 500, r.miss, 0}, {base + 500, r.miss, 0}, 1);
        missile->velocity = {r.speed, 0, 0};
        if (r.homes) missile->target = head_handle(b);
        crash_region_pass(regions[space]);
        EXPECT_EQ(b->grace_object == head_handle(missile), r.hit) << r.what;
        EXPECT_EQ(missile->life != life_active, r.hit) << r.what;
    }
}

TEST_F(CrashTest, WeaponPairs) {
    // Two weapons meet only when one is a mine, and two mines of one class
    // and launcher leave each other alone.
    dynamic* m1 = make(shot);
    dynamic* m2 = make(shot);
    sweep(*m1, {0, 0, 0}, {0, 0, 0}, 10);
    sweep(*m2, {5, 0, 0}, {5, 0, 0}, 10);
    crash_region_pass(regions[space]);
    EXPECT_EQ(m1->life, life_active);

    dynamic* mine_a = make(mine);
    dynamic* mine_b = make(mine);
    sweep(*mine_a, {0, 1000, 0}, {0, 1000, 0}, 10);
    sweep(*mine_b, {5, 1000, 0}, {5, 1000, 0}, 10);
    objdef_table[mine].class_flags = 0x4000;
    crash_region_pass(regions[space]);
    EXPECT_EQ(mine_a->life, life_active);
    EXPECT_EQ(mine_b->life, life_active);
    // A missile against a mine: both go off, with no target.
    sweep(*m1, {0, 1010, 0}, {0, 1010, 0}, 10);
    crash_region_pass(regions[space]);
    EXPECT_NE(m1->life, life_active);
    EXPECT_NE(mine_a->life, life_active);
}

TEST_F(CrashTest, ShotScanHitsTheNearestAndPassesCargoWhenMarked) {
    object_group* g = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* launcher = make(fighter);
    dynamic* pod = make(cargo_pod);
    dynamic* far = make(freighter);
    for (dynamic* d : {launcher, pod, far}) d->group = g->handle;
    sweep(*launcher, {0, 0, 0}, {0, 0, 0}, 15);
    sweep(*pod, {0, 100, 0}, {0, 100, 0}, 15);
    sweep(*far, {0, 200, 0}, {0, 200, 0}, 15);
    auto* s = new object_core;
    s->flags = object_placed | object_is_shot;
    s->core_def = objdef_handle(fighter);
    s->life = life_active;
    s->damage = 5;
    s->home = head_handle(launcher);
    sweep(*s, {0, 0, 0}, {0, 300, 0}, 1);
    regions[space].add_shot(s);
    // Its own launcher is never hit; the pod is nearest, and the shot ends
    // where it hit.
    crash_region_pass(regions[space]);
    EXPECT_EQ(pod->grace_object, head_handle(s));
    EXPECT_FALSE(far->grace_object);
    EXPECT_FALSE(launcher->grace_object);
    EXPECT_EQ(+s->lifetime, -1);
    EXPECT_NEAR(+s->position.y, 90, 1e-3);
    // Marked not to hit cargo, it flies on to the freighter.
    pod->grace_object = {};
    s->lifetime = 0;
    s->flags |= 0x200000;
    crash_region_pass(regions[space]);
    EXPECT_EQ(far->grace_object, head_handle(s));
    EXPECT_FALSE(pod->grace_object);
    // With the switch set shots fly through; a shot without damage hits nothing.
    far->grace_object = {};
    s->lifetime = 0;
    disable_collision_detect = 1;
    crash_region_pass(regions[space]);
    s->damage = 0;
    disable_collision_detect = 0;
    crash_region_pass(regions[space]);
    EXPECT_FALSE(far->grace_object);
    EXPECT_EQ(+s->lifetime, 0);
}

// A hit's response may move an object (here the debris' hook places one):
// a later shot of the same pass finds it where it now stands, though the
// boxes the scan started from had it far away.
TEST_F(CrashTest, ALaterShotFindsAnObjectAnEarlierHitMoved) {
    object_group* g = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* launcher = make(fighter);
    dynamic* rock = make(fighter);
    dynamic* mover = make(freighter);
    for (dynamic* d : {launcher, rock, mover}) d->group = g->handle;
    sweep(*launcher, {0, -5000, 0}, {0, -5000, 0}, 15);
    sweep(*rock, {0, 100, 0}, {0, 100, 0}, 15);
    sweep(*mover, {5000, 5000, 0}, {5000, 5000, 0}, 15);
    static dynamic* placed;
    placed = mover;
    dynamics_import.asteroid_clone = [](object_core*) { placed->set_position({1000, 100, 0}); };
    auto shoot = [&](vec3d from, vec3d to, uint32_t flags) {
        auto* s = new object_core;
        s->flags = object_placed | object_is_shot | flags;
        s->core_def = objdef_handle(fighter);
        s->life = life_active;
        s->damage = 5;
        s->home = head_handle(launcher);
        sweep(*s, from, to, 1);
        regions[space].add_shot(s);
        return s;
    };
    object_core* debris = shoot({0, 0, 0}, {0, 300, 0}, shot_outlives_lifetime);
    object_core* bolt = shoot({1000, 0, 0}, {1000, 300, 0}, 0);
    ASSERT_EQ(head_resolve(regions[space].shots), debris);  // the debris is scanned first
    crash_region_pass(regions[space]);
    EXPECT_NEAR(+mover->position.x, 1000, 1e-9);
    EXPECT_EQ(mover->grace_object, head_handle(bolt));
    EXPECT_EQ(+bolt->lifetime, -1);
}

}  // namespace

namespace {

class CrashShipTest : public CrashTest {};

TEST_F(CrashShipTest, ShipShipDamageExemptionsAndGrace) {
    objdef_table[fighter].max_speed = 5000;
    struct row {
        const char* what;
        int exemption;  // 0 none, 1 launcher, 2 tow, 3 leader, 4 grace running, 5 shared leader
        bool hurt;
    };
    const row rows[] = {
        {"plain", 0, true},         {"launcher", 1, false},     {"towing", 2, false},
        {"leader", 3, false},       {"grace runs", 4, false},   {"same leader", 5, false},
    };
    for (const row& r : rows) {
        dynamic* a = make(fighter);
        dynamic* b = make(fighter);
        dynamic* lead = make(fighter);
        sweep(*a, {0, 0, 0}, {0, 0, 0}, 10);
        sweep(*b, {20, 0, 0}, {20, 0, 0}, 10);
        // Glancing: what hurts equals is their speed across the normal.
        a->velocity = {500, 300, 0};
        b->velocity = {-500, -300, 0};
        crash_contact.point = {10, 0, 0};
        if (r.exemption == 1) b->home = head_handle(a);
        if (r.exemption == 2) a->tow_target = head_handle(b);
        if (r.exemption == 3) b->leader = head_handle(a);
        if (r.exemption == 4) b->grace_object = head_handle(a), b->grace_ms = 500;
        if (r.exemption == 5) a->leader = b->leader = head_handle(lead);
        const int before_a = a->condition, before_b = b->condition;
        const int shield_a = a->shield, shield_b = b->shield;
        crash_ship_ship(*a, *b, true, false, false);
        const bool hurt = a->condition != before_a || b->condition != before_b || a->shield != shield_a ||
                          b->shield != shield_b;
        EXPECT_EQ(hurt, r.hurt) << r.what;
        // Grace memory: each remembers the other for a second.
        EXPECT_EQ(a->grace_object, head_handle(b)) << r.what;
        EXPECT_EQ(b->grace_object, head_handle(a)) << r.what;
        EXPECT_EQ(+a->grace_ms, 1000) << r.what;
        // They no longer close on each other.
        EXPECT_LE(+a->velocity.x, +b->velocity.x) << r.what;
    }
}

}  // namespace

namespace {

TEST_F(CrashShipTest, ImpactSpinGrowsWithGlanceAndStrikerSizeAndFallsWithRadius) {
    objdef_table[fighter].class_flags |= 0x08;
    // The blow lands at the body's side (+y); the striker moves along -y
    // (head-on) or along x (glancing).
    const auto spin = [&](float radius, int striker, vec3d relative) {
        dynamic* body = make(fighter);
        sweep(*body, {0, 0, 0}, {0, 0, 0}, radius);
        body->maneuver = 4;
        crash_contact.point = {0, radius, 0};
        crash_impact_spin(*body, striker, relative);
        EXPECT_EQ(body->maneuver, 2);  // the align manoeuvres give way to FOLLOW
        return int(body->tumble_rate);
    };
    const int glancing = spin(10, 20, {1, 0, 0});
    EXPECT_EQ(glancing, 65536 * 20 / 10);
    EXPECT_GT(glancing, spin(10, 20, {0.6, -0.8, 0}));  // less glancing
    EXPECT_EQ(spin(10, 20, {0, -1, 0}), 0);              // head-on
    EXPECT_GT(glancing, spin(10, 2, {1, 0, 0}));         // a smaller striker
    EXPECT_GT(glancing, spin(100, 20, {1, 0, 0}));       // a larger body
    EXPECT_EQ(spin(10, 1000000, {1, 0, 0}), 262144);     // limited
    // A body on a surface, or too large, does not spin.
    dynamic* big = make(fighter);
    sweep(*big, {0, 0, 0}, {0, 0, 0}, 1500);
    crash_impact_spin(*big, 100, {1, 0, 0});
    EXPECT_EQ(int(big->tumble_rate), 0);
}

}  // namespace

namespace {

// What a remote target was told to take: the per-tick laser share (not a
// body hit) and the fragment damage (a body hit).
struct hit_taken {
    int laser = 0;
    int fragment = 0;
};
hit_taken taken;

TEST_F(CrashShipTest, ShotDamageFollowsTheExemptionMasks) {
    dynamics_import.mp_send_damage = [](dynamic*, int32_t amount, dynamic*, bool, bool body_hit) {
        (body_hit ? taken.fragment : taken.laser) += amount;
    };
    struct row {
        const char* what;
        uint32_t target_flags;  // the target's class-list flags
        bool person_fires;
        bool always_fragment;   // the shot's class flag 0x200000
        int laser, fragment;
    } rows[] = {
        {"no exemption", 0, false, false, 11, 100},
        {"no shot damage", 0x2000000, false, false, 0, 0},
        {"no shot damage, fragments always", 0x2000000, false, true, 0, 100},
        {"no collision damage", 0x1000000, false, true, 0, 0},
        {"spared by people: a person fires", 0x4000000, true, false, 0, 0},
        {"spared by people: a craft fires", 0x4000000, false, false, 11, 100},
    };
    for (const row& r : rows) {
        taken = {};
        dynamic* x = make(freighter);
        dynamic* launcher = make(r.person_fires ? person : fighter);
        sweep(*x, {0, 100, 0}, {0, 100, 0}, 15);
        x->flags |= object_remote;
        object_class_list[freighter].flags = int32_t(r.target_flags);
        objdef_table[fighter].class_flags = r.always_fragment ? 0x200000 : 0;
        object_core s;
        s.flags = object_placed | object_is_shot;
        s.core_def = objdef_handle(fighter);
        s.damage = 100;
        s.home = head_handle(launcher);
        sweep(s, {0, 0, 0}, {0, 200, 0}, 1);
        crash_contact.point = {0, 85, 0};
        crash_shot_response(*x, s, 100);
        EXPECT_EQ(taken.laser, r.laser) << r.what;
        EXPECT_EQ(taken.fragment, r.fragment) << r.what;
        EXPECT_EQ(+s.lifetime, -1) << r.what;  // it ends where it hit
        EXPECT_NEAR(+s.position.y, 85, 1e-9) << r.what;
    }
}

TEST_F(CrashShipTest, ShipShipImpactIsTheSpeedAcrossTheNormalAfterTheExchange) {
    dynamics_import.mp_send_damage = [](dynamic*, int32_t amount, dynamic*, bool, bool body_hit) {
        (body_hit ? taken.fragment : taken.laser) += amount;
    };
    objdef_table[fighter].max_speed = 5000;
    struct row {
        const char* what;
        vec3d a_velocity, b_velocity;
        int dealt;  // to each
    } rows[] = {
        // The normal runs along x: equals leave with one speed along it.
        {"head-on equals: nothing", {300, 0, 0}, {-300, 0, 0}, 0},
        {"600 across on radius 20: 799 / 201", {0, 300, 0}, {0, -300, 0}, 3},
        {"both: only the part across counts", {250, 300, 0}, {-250, -300, 0}, 3},
    };
    for (const row& r : rows) {
        taken = {};
        dynamic* a = make(fighter);
        dynamic* b = make(fighter);
        sweep(*a, {0, 0, 0}, {0, 0, 0}, 20);
        sweep(*b, {40, 0, 0}, {40, 0, 0}, 20);
        a->flags |= object_remote;
        b->flags |= object_remote;
        a->velocity = r.a_velocity;
        b->velocity = r.b_velocity;
        crash_contact.point = {20, 0, 0};
        crash_ship_ship(*a, *b, true, false, false);
        EXPECT_EQ(taken.laser, 2 * r.dealt) << r.what;
        EXPECT_NEAR(+a->velocity.x, +b->velocity.x, 1e-3) << r.what;
    }
}

}  // namespace
