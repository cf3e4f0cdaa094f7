// Collision responses of people, debris and beams, obstacle avoidance and
// the cargo-pod diagnostic commands.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <set>

#include "dynamics/crash.h"
#include "dynamics/crash_avoid.h"
#include "dynamics/crash_response.h"
#include "dynamics/object_setup.h"
#include "dynamics/standing.h"
#include "render/render.h"
#include "tests/dynamics/damage_fixture.h"
#include "tests/support/box_group.h"

namespace {

using qvtest::crash_box_group;
using qvtest::DamageFixture;

class CrashAvoidTest : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_recording = true;
    }
    void TearDown() override {
        standin_reset();
        DamageFixture::TearDown();
    }
    static void place(object_core& o, vec3d at, float radius) {
        o.radius = radius;
        o.collision_start = o.tick_start = o.position = o.transform.origin = at;
    }
};

TEST_F(CrashAvoidTest, SidestepFollowsTheObstaclesSide) {
    dynamic* m = make(fighter);
    dynamic* o = make(freighter);  // no model box: a sidestep
    place(*m, {0, 0, 0}, 10);
    struct row {
        vec3d contact;
        std::set<int> directions;  // 1 +x, 2 +y, 3 -x, 4 -y
    };
    const row rows[] = {
        {{100, 0, 0}, {2, 4}},   // straight ahead on +x: either side
        {{0, -100, 0}, {1, 3}},
        {{100, 50, 0}, {2}},     // 5: x > y
        {{50, 100, 0}, {1}},     // 5: x <= y
        {{-100, 50, 0}, {2}},    // 6: -x > y
        {{100, -50, 0}, {4}},    // 9: x > -y
        {{-50, -100, 0}, {3}},   // 10: -x <= -y
    };
    const auto direction = [](const vec3d& v) {
        if (v.x > 0.5) return 1;
        if (v.y > 0.5) return 2;
        if (v.x < -0.5) return 3;
        if (v.y < -0.5) return 4;
        return 0;
    };
    for (const row& r : rows) {
        std::set<int> seen;
        for (int draw = 0; draw < 16; ++draw) {
            crash_contact.point = r.contact;
            m->maneuver = 2;
            plan_avoidance(*m, *o);
            seen.insert(direction(m->avoid_vector));
            EXPECT_EQ(m->maneuver, 14);
            EXPECT_EQ(+m->avoid_countdown_ms, 5000);
        }
        EXPECT_EQ(seen, r.directions) << r.contact.x << "," << r.contact.y;
    }
    // An obstacle straight above leaves the direction as it was.
    m->avoid_vector = {0, 0, 7};
    crash_contact.point = {0, 0, 100};
    plan_avoidance(*m, *o);
    EXPECT_EQ(+m->avoid_vector.z, 7);
}

TEST_F(CrashAvoidTest, DetourAroundTheBoxAndTheSideChecks) {
    object_group* g = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* m = make(fighter);
    dynamic* o = make(station);
    o->group = g->handle;
    place(*m, {-100, 0, 0}, 5);
    place(*o, {0, 0, 0}, 20);
    crash_contact.point = {-10, 0, 0};
    plan_avoidance(*m, *o);
    EXPECT_EQ(m->maneuver, 15);
    ASSERT_EQ(m->avoid_point_count, 2);
    // Two neighbouring corners of the box's floor, k = 2 x 5 / 20 + 1 = 1.5 out.
    const std::span<uint8_t> bytes = block_bytes(m->avoid_points);
    path_point p[2];
    std::memcpy(p, bytes.data(), sizeof p);
    for (const path_point& c : p) {
        EXPECT_NEAR(std::fabs(c.position.x), 15, 1e-4);
        EXPECT_NEAR(std::fabs(c.position.y), 15, 1e-4);
        EXPECT_NEAR(c.position.z, -15, 1e-4);
    }
    EXPECT_EQ(+p[0].key, 0);
    EXPECT_EQ(+p[1].key, 1);
    EXPECT_NEAR(std::fabs(p[0].position.x - p[1].position.x) + std::fabs(p[0].position.y - p[1].position.y), 30, 1e-4);

    // The countdown runs; at its end a blocked side renews it, a clear path
    // ends the avoidance.
    m->avoid_countdown_ms = 150;
    check_path_obstacles(*m, 100);
    EXPECT_EQ(+m->avoid_countdown_ms, 50);
    place(*m, {0, -100, 0}, 10);  // the station lies 100 along the side axis (+y)
    check_path_obstacles(*m, 100);
    EXPECT_GE(+m->avoid_countdown_ms, 1000);
    EXPECT_LT(+m->avoid_countdown_ms, 1500);
    EXPECT_EQ(m->maneuver, 15);
    place(*m, {0, 0, 500}, 10);
    m->avoid_countdown_ms = 10;
    check_path_obstacles(*m, 100);
    EXPECT_EQ(+m->avoid_countdown_ms, 0);
    EXPECT_EQ(m->maneuver, 2);
    clear_avoid_points(*m);
}

TEST_F(CrashAvoidTest, PeopleStepBackOrPushEachOtherApart) {
    object_group* g = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* walker = make(person);
    dynamic* vehicle = make(drone);
    vehicle->group = g->handle;
    place(*walker, {-30, 0, 0}, 1);
    walker->collision_start = {-40, 0, 0};
    walker->velocity = {10, 0, 0};
    place(*vehicle, {0, 0, 0}, 10);
    objdef_table[drone].max_speed = objdef_table[person].max_speed = 100;
    crash_contact.point = {-10, 0, 0};
    walker->motion_dir = {1, 0, 0};
    crash_body_body(*walker, *vehicle);
    EXPECT_NEAR(+walker->position.x, -12, 1e-4);  // two radii back from the contact
    EXPECT_NEAR(+vehicle->position.x, 0, 1e-6);
    EXPECT_EQ(walker->event_bits & 0x02, 0x02);
    EXPECT_EQ(+walker->foot_countdown_1624, 3000);
    EXPECT_EQ(vec3d_length(walker->velocity), 0.0f);  // it stopped
    EXPECT_EQ(walker->maneuver, 15);  // a detour around the vehicle's box
    clear_avoid_points(*walker);
    // Repositioned once in a pass is enough: the second contact does not
    // stop it again.
    walker->velocity = {10, 0, 0};
    crash_body_body(*walker, *vehicle);
    EXPECT_NEAR(+walker->velocity.x, 10, 1e-6);

    // Two people: pushed apart by 0.35 radii each; a hurt one with a
    // medikit begun kneels to treat itself, the well one does not.
    dynamic* other = make(person);
    place(*walker, {0, 0, 0}, 2);
    place(*other, {1, 0, 0}, 4);
    other->person_id = walker->person_id = -1;
    other->health_structure = 30;
    other->medkit_uses = 1;
    walker->health_structure = 100;
    crash_body_body(*walker, *other);
    EXPECT_NEAR(+walker->position.x, -0.7, 1e-4);
    EXPECT_NEAR(+other->position.x, 2.4, 1e-4);
    EXPECT_EQ(+other->gesture_step, 13);
    EXPECT_EQ(+walker->gesture_step, 0);
    const int32_t timer = other->gesture_timer;
    // The bump countdown is renewed only when asked or run out.
    other->foot_countdown_1624 = 100;
    fp_bumped(*other, false);
    EXPECT_EQ(+other->foot_countdown_1624, 100);
    other->gesture_step = 1;
    fp_bumped(*other, true);
    EXPECT_EQ(+other->foot_countdown_1624, 3000);
    // One gesture at a time.
    EXPECT_EQ(+other->gesture_step, 1);
    EXPECT_EQ(+other->gesture_timer, timer);
}

// A person standing on a deck steps back along the deck when it bumps into
// something, whatever the contact's height: a contact above its middle must
// not lift it off (out of the deck probe's reach). Level, and on a deck
// turned a quarter about the walking axis (a turning station's ring).
TEST_F(CrashAvoidTest, OnADeckThePersonStepsBackAlongIt) {
    object_group* g = crash_box_group("HULL.3D", {-2, -2, -2}, {2, 2, 2});
    objdef_table[drone].max_speed = objdef_table[person].max_speed = 100;
    for (const uint32_t tilt : {0u, bam_90_degrees}) {
        SCOPED_TRACE(tilt);
        dynamic* deck = make(station);
        dynamic* walker = make(person);
        dynamic* service = make(drone);
        service->group = g->handle;
        place(*deck, {0, 0, -50}, 50);
        place(*walker, {10, 20, 30}, 1);
        obj_transform_rotate_x(walker->transform, tilt);
        walker->transform.origin = walker->position;
        const vec3d ahead = walker->transform.axis(0), up = walker->transform.axis(2);
        place(*service, vec3d_add(walker->position, vec3d_scale(ahead, 3.5f)), 2);
        walker->motion_dir = ahead;
        walker->velocity = vec3d_scale(ahead, 2.5f);
        walker->landed = 1;
        walker->standing_on = head_handle(deck);
        // The contact 1.5 ahead and 1.2 up of the walker's middle.
        crash_contact.point = vec3d_add(walker->position, vec3d_add(vec3d_scale(ahead, 1.5f), vec3d_scale(up, 1.2f)));
        const vec3d before = walker->position;
        crash_body_body(*walker, *service);
        const vec3d moved = vec3d_sub(walker->position, before);
        EXPECT_NEAR(vec3d_dot(moved, up), 0, 1e-4);  // its height over the deck kept
        EXPECT_NEAR(vec3d_dot(moved, ahead), -0.5, 1e-4);  // two radii back from the contact
        EXPECT_EQ(walker->standing_on, head_handle(deck));
        EXPECT_EQ(vec3d_length(walker->velocity), 0.0f);
        clear_avoid_points(*walker);
        remove_attached(*deck, *walker);
    }
}

TEST_F(CrashAvoidTest, DebrisBouncesOffAndHurtsOnlyBelowItsExemption) {
    dynamic* body = make(fighter);
    place(*body, {0, 0, 0}, 10);
    objdef_table[fighter].max_speed = 5000;
    auto* debris = new object_core;
    debris->flags = object_placed | object_is_shot | shot_outlives_lifetime;
    place(*debris, {30, 0, 0}, 20);
    debris->velocity = {-600, 0, 0};
    regions[space].add_shot(debris);
    crash_contact.point = {10, 0, 0};
    int asteroids = 0;
    static int* counter = nullptr;
    counter = &asteroids;
    dynamics_import.asteroid_clone = [](object_core*) { ++*counter; };
    const int before = body->condition + body->shield;
    crash_shot_response(*body, *debris, 100);
    EXPECT_LT(+body->velocity.x, 0);         // thrown back
    EXPECT_EQ(+debris->velocity.x, -600);    // the debris keeps its way
    EXPECT_LT(body->condition + body->shield, before);
    EXPECT_EQ(body->grace_object, head_handle(debris));
    EXPECT_EQ(asteroids, 1);
}

TEST_F(CrashAvoidTest, BeamsHitTheNearestAndATurretSparesItsOwnShip) {
    object_group* g = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    dynamic* a = make(warship);
    dynamic* near = make(freighter);
    dynamic* far = make(freighter);
    for (dynamic* d : {a, near, far}) d->group = g->handle;
    place(*a, {0, 0, 0}, 10);
    place(*near, {100, 0, 0}, 10);
    place(*far, {200, 0, 0}, 10);
    objdef_table[shot].blast_strength = 20000;  // the beam's weapon class
    objdef_table[shot].reload_ms = 700;
    objdef_table[warship].mount_count = 1;
    a->mounts = block_alloc(sizeof(mount_entry), "test", 1);
    mount_entry m;
    m.weapon_class = shot;
    m.aiming_ms = 100;
    m.muzzle = {15, 0, 0};
    m.aim_point = {300, 0, 0};
    std::memcpy(block_bytes(a->mounts).data(), &m, sizeof m);
    const int far_before = far->condition + far->shield;
    const int near_before = near->condition + near->shield;
    crash_region_pass(regions[space]);
    std::memcpy(&m, block_bytes(a->mounts).data(), sizeof m);
    EXPECT_NEAR(m.aim_point.x, 90, 1e-3);  // the beam ends at the nearer hull
    EXPECT_EQ(+m.countdown, 50);
    EXPECT_LT(near->condition + near->shield, near_before);
    EXPECT_EQ(far->condition + far->shield, far_before);

    // A turret aimed back through its own hull stops for reload + 1000 ms.
    objdef_table[warship].mount_count = 0;
    objdef_table[warship].turret_count = 1;
    a->turrets = block_alloc(sizeof(turret_entry), "test", 1);
    turret_entry t;
    t.weapon_class = shot;
    t.aiming_ms = 100;
    t.target = head_handle(near);
    t.byte_156 = 1;
    t.muzzle = {0, 0, 30};
    t.aim_point = {0, 0, -300};
    std::memcpy(block_bytes(a->turrets).data(), &t, sizeof t);
    const int own_before = a->condition + a->shield;
    crash_region_pass(regions[space]);
    std::memcpy(&t, block_bytes(a->turrets).data(), sizeof t);
    EXPECT_EQ(+t.aiming_ms, 0);
    EXPECT_EQ(t.byte_156, 0);
    EXPECT_EQ(+t.countdown_61, 1700);
    EXPECT_TRUE(t.target == head_handle(near));  // the single-player program keeps it
    EXPECT_EQ(a->condition + a->shield, own_before);
}

TEST_F(CrashAvoidTest, CargoPodFieldAndItsRemoval) {
    dynamic* player = make(fighter);
    place(*player, {0, 0, 0}, 10);
    const auto listed = [] {
        int n = 0;
        for (dynamic* d = dynamic_resolve(regions[space].objects); d; d = dynamic_resolve(d->next)) ++n;
        return n;
    };
    debug_spawn_cargo_field(*player);  // no "CARGO1.3D" class: nothing
    EXPECT_EQ(listed(), 1);
    object_class_list[cargo_pod].name = "cargo1.3d";
    class_table[cargo_pod].object_type = cargo_pod;
    debug_spawn_cargo_field(*player);
    int pods = 0;
    for (dynamic* d = dynamic_resolve(regions[space].objects); d; d = dynamic_resolve(d->next)) {
        if (d->class_index != cargo_pod) continue;
        ++pods;
        EXPECT_EQ(+d->identification, 0x7fffffff);
        EXPECT_EQ(d->race, 1);
        const double r = vec3d_length(d->position);
        EXPECT_GE(r, 2097151 * 0.999);
        EXPECT_LE(r, 4194303 * 1.001);
    }
    EXPECT_EQ(pods, 14);
    debug_clear_cargo_pods(*player);
    pods = 0;
    for (dynamic* d = dynamic_resolve(regions[space].objects); d; d = dynamic_resolve(d->next))
        if (d->class_index == cargo_pod && d->life == life_active) ++pods;
    EXPECT_EQ(pods, 0);
    EXPECT_EQ(player->life, life_active);
}

}  // namespace

namespace {

// Two copies of one random region: the pass with the sweep in one, with the
// plain pair loop in the other. Every response and random draw must agree.
class CrashBroadPhaseTest : public qvtest::DamageFixture {
protected:
    void describe_regions(std::vector<connect_region_desc>& list) override {
        connect_region_desc twin;
        twin.names = {"Sol surface B", "", "", "", ""};
        twin.surface_kind = 3;
        twin.surface_flag = 1;  // a planet surface like its twin: people stop alike
        list.push_back(twin);
    }
    void TearDown() override {
        crash_broad_phase = true;
        crash_pass_lean = true;
        DamageFixture::TearDown();
    }
    // Fills region `where` from `seed`: craft of mixed sizes, some sharing a
    // target, missiles homing on them, mines, people, crossing paths.
    static std::vector<dynamic*> populate(int where, uint32_t seed, object_group* hull) {
        std::mt19937 rng(seed);
        const auto uniform = [&rng](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(rng);
        };
        static const int kinds[] = {fighter, fighter, freighter, station, shot, mine, person, drone};
        std::vector<dynamic*> made;
        const int count = 40 + int(rng() % 40);
        for (int i = 0; i < count; ++i) {
            // Every other region has no mines, which keeps the sweep's boxes tight.
            int kind = kinds[rng() % std::size(kinds)];
            if (kind == mine && seed % 2 == 0) kind = fighter;
            dynamic* d = make(kind, where);
            d->radius = float(kind == station ? uniform(200, 600) : kind == freighter ? uniform(40, 300)
                                                                 : uniform(0.5, 30));
            const vec3d at(uniform(-3000, 3000), uniform(-3000, 3000), uniform(-300, 300));
            const vec3d v(uniform(-3000, 3000), uniform(-3000, 3000), uniform(-200, 200));
            d->velocity = vec3d_scale(v, rng() % 4 == 0 ? 0.0f : 1.0f);
            d->collision_start = at;
            d->tick_start = d->position = d->transform.origin = vec3d_add(at, vec3d_scale(d->velocity, 0.1f));
            if (rng() % 2) d->group = hull->handle;
            if (!made.empty() && rng() % 3 == 0) d->target = head_handle(made[rng() % made.size()]);
            if (kind == shot && !made.empty()) d->home = head_handle(made[rng() % made.size()]);
            if (rng() % 8 == 0) d->maneuver = 5;
            made.push_back(d);
        }
        return made;
    }
    static std::vector<double> outcome(const std::vector<dynamic*>& made) {
        std::vector<double> out;
        for (const dynamic* d : made) {
            out.insert(out.end(), {+d->position.x, +d->position.y, +d->velocity.x, +d->velocity.y, +d->velocity.z,
                                   double(d->condition), double(d->shield), double(d->life), double(d->maneuver),
                                   +d->formation_offset.y, +d->avoid_vector.x, double(d->tumble_rate),
                                   double(d->event_bits)});
            int grace = -1;
            for (size_t i = 0; i < made.size(); ++i)
                if (d->grace_object == head_handle(made[i])) grace = int(i);
            out.push_back(grace);
        }
        out.push_back(crt::rand());
        return out;
    }
};

TEST_F(CrashBroadPhaseTest, SweepAndPairLoopGiveTheSameResponses) {
    object_group* hull = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    for (int k : {fighter, freighter, station, person, drone}) objdef_table[size_t(k)].max_speed = 4000;
    objdef_table[drone].class_flags = 0x20;  // looks ahead on the ground
    dynamics_import.ground_avoidance = [] { return true; };
    int hits = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (int where : {int(space), int(region_total)}) {
            const int twin = where == space ? int(nulspace) : int(surface);
            const std::vector<dynamic*> swept = populate(where, seed, hull);
            const std::vector<dynamic*> looped = populate(twin, seed, hull);
            crt::srand(seed);
            crash_broad_phase = true;
            crash_region_pass(regions[where]);
            const std::vector<double> a = outcome(swept);
            crt::srand(seed);
            crash_broad_phase = false;
            crash_region_pass(regions[twin]);
            const std::vector<double> b = outcome(looped);
            ASSERT_EQ(a, b) << "seed " << seed << " region " << where;
            for (const dynamic* d : swept) hits += d->grace_object ? 1 : 0;
            for (dynamic* d : swept) clear_avoid_points(*d);
            for (dynamic* d : looped) clear_avoid_points(*d);
        }
    }
    EXPECT_GT(hits, 50);  // the regions were crowded enough to matter
}

// Twin regions filled as above, their freighters armed with a beam mount
// and a beam turret, some firing through the crowd (at an object, past it,
// back through their own hull) and some idle: the sweep of the lean pass,
// which takes each object's handle from the list walk and reads only the
// timers of idle entries, gives the same responses, beam ends, countdowns
// and random draws as the pair loop of the full-reading pass, which looks
// every handle up and reads every entry whole.
TEST_F(CrashBroadPhaseTest, BeamsThroughTheCrowdHitTheSameWithTheLeanSweepAndTheFullReadingPairLoop) {
    object_group* hull = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    objdef_table[shot].blast_strength = 20000;  // the beams' weapon class
    objdef_table[shot].reload_ms = 700;
    objdef_table[freighter].mount_count = 1;
    objdef_table[freighter].turret_count = 1;
    int firing = 0, hits = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (int where : {int(space), int(region_total)}) {
            const int twin = where == space ? int(nulspace) : int(surface);
            std::vector<double> results[2];
            std::vector<uint8_t> entries[2];
            for (int run = 0; run < 2; ++run) {
                const std::vector<dynamic*> made = populate(run == 0 ? where : twin, seed, hull);
                std::mt19937 rng(seed * 13);
                for (dynamic* d : made) {
                    if (d->class_index != freighter) continue;
                    d->mounts = block_alloc(sizeof(mount_entry), "test", 1);
                    d->turrets = block_alloc(sizeof(turret_entry), "test", 1);
                    const vec3d aim = vec3d_add(made[rng() % made.size()]->position,
                                                vec3d(double(rng() % 200) - 100, double(rng() % 200) - 100, 0));
                    mount_entry m;
                    m.weapon_class = int16_t(shot);
                    m.aiming_ms = rng() % 2 ? 100 : 0;
                    m.muzzle = d->position;
                    m.aim_point = aim;
                    std::memcpy(block_bytes(d->mounts).data(), &m, sizeof m);
                    turret_entry t;
                    t.weapon_class = int16_t(shot);
                    t.aiming_ms = rng() % 3 == 0 ? 100 : 0;
                    t.target = head_handle(made[rng() % made.size()]);
                    t.byte_156 = 1;
                    t.muzzle = vec3d_add(d->position, vec3d(0, 0, 30));
                    // Now and then back down through its own hull.
                    t.aim_point = rng() % 4 == 0 ? vec3d_add(d->position, vec3d(0, 0, -300)) : aim;
                    std::memcpy(block_bytes(d->turrets).data(), &t, sizeof t);
                    if (run == 0) firing += (m.aiming_ms != 0) + (t.aiming_ms != 0);
                }
                crt::srand(seed);
                crash_broad_phase = run == 0;
                crash_pass_lean = run == 0;
                crash_region_pass(regions[run == 0 ? where : twin]);
                results[run] = outcome(made);
                for (const dynamic* d : made) {
                    if (d->class_index != freighter) continue;
                    const std::span<uint8_t> mount = block_bytes(d->mounts);
                    entries[run].insert(entries[run].end(), mount.begin(), mount.end());
                    // The turret's target by its place among the objects:
                    // the twins' handles differ.
                    turret_entry t;
                    std::memcpy(&t, block_bytes(d->turrets).data(), sizeof t);
                    uint32_t target = 0xffffffff;
                    for (size_t i = 0; i < made.size(); ++i)
                        if (t.target == head_handle(made[i])) target = uint32_t(i);
                    t.target.raw = target;
                    const auto* bytes = reinterpret_cast<const uint8_t*>(&t);
                    entries[run].insert(entries[run].end(), bytes, bytes + sizeof t);
                }
                for (dynamic* d : made) clear_avoid_points(*d);
                if (run == 0)
                    for (const dynamic* d : made) hits += d->grace_object ? 1 : 0;
            }
            ASSERT_EQ(results[0], results[1]) << "seed " << seed << " region " << where;
            ASSERT_EQ(entries[0], entries[1]) << "seed " << seed << " region " << where;
        }
    }
    EXPECT_GT(firing, 20);
    EXPECT_GT(hits, 50);
}

// Shots through a region filled as above, the pass run twice on the same
// filling: looking only at the objects whose box meets a shot's path hits
// what the scan of every object hits, with the same responses and the same
// shots spent where they hit, and looks at far fewer objects.
TEST_F(CrashBroadPhaseTest, ShotsHitWhatTheScanOfEveryObjectHits) {
    object_group* hull = crash_box_group("HULL.3D", {-10, -10, -10}, {10, 10, 10});
    int spent = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (int at : {int(space), int(surface)}) {
            // The same region filled the same way for each run.
            std::vector<double> results[2];
            int looked_at[2];
            for (int run = 0; run < 2; ++run) {
                const std::vector<dynamic*> made = populate(at, seed, hull);
                std::mt19937 rng(seed * 7);
                const auto uniform = [&rng](double low, double high) {
                    return std::uniform_real_distribution<double>(low, high)(rng);
                };
                std::vector<object_core*> shots;
                for (int i = 0; i < 120; ++i) {
                    auto* s = new object_core;
                    s->flags = object_placed | object_is_shot | (rng() % 6 == 0 ? 0x200000u : 0u);
                    s->core_def = objdef_handle(fighter);
                    s->life = life_active;
                    s->damage = 1 + int16_t(rng() % 20);
                    s->home = head_handle(made[rng() % made.size()]);
                    // Most are aimed through an object (the path's middle
                    // passes it), some start on one, some run along x
                    // across the region.
                    const vec3d on = made[rng() % made.size()]->position;
                    const vec3d off(uniform(-300, 300), uniform(-300, 300), uniform(-30, 30));
                    vec3d from = vec3d_add(on, off), way = vec3d_scale(off, -float(uniform(1.5, 3)));
                    if (rng() % 5 == 0) from = on;
                    if (rng() % 6 == 0) way = vec3d(uniform(-7000, 7000), 0, 0);
                    s->radius = float(uniform(0.5, 5));
                    s->collision_start = from;
                    s->tick_start = s->position = s->transform.origin = vec3d_add(from, way);
                    regions[at].add_shot(s);
                    shots.push_back(s);
                }
                crt::srand(seed);
                crash_broad_phase = run == 0;
                const int before = crash_contact.pair_tests;
                crash_region_pass(regions[at]);
                looked_at[run] = crash_contact.pair_tests - before;
                results[run] = outcome(made);
                for (const object_core* s : shots) {
                    results[run].insert(results[run].end(), {double(s->lifetime), +s->position.x, +s->position.y});
                    if (run == 0 && s->lifetime == -1) ++spent;
                }
                for (dynamic* d : made) clear_avoid_points(*d);
                for (object_core* s : shots) s->lifetime = -1;
                regions[at].purge_dead(false);
                while (dynamic* d = dynamic_resolve(regions[at].objects)) {
                    regions[at].remove_dynamic(d, true);
                    d->release(false);
                    delete d;
                }
            }
            ASSERT_EQ(results[0], results[1]) << "seed " << seed << " region " << at;
            EXPECT_LT(looked_at[0] * 2, looked_at[1]) << "seed " << seed << " region " << at;
        }
    }
    EXPECT_GT(spent, 50);  // many shots hit something
}

}  // namespace
