// Spawning in a region: single objects on the ground or in flight, formations
// by rank with their orders and think times, default orders by caste, the
// random cloak, points near locations, and the patrol builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

// Casting to the bare type yields a temporary copy, so gtest's reference parameters never bind
// straight to a packed member. Wrap such fields in V before handing them to an EXPECT macro.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

// These values index the parallel arrays in SetUp as well as objdef_table, so a new type needs an
// entry at the same position in each array. t_none fills slot 0 and gets no class entry.
enum : int { t_none, t_fighter, t_tank, t_carrier, t_person, t_fast, t_still, type_count };
enum : int { space, surface, empty, region_total };

// Each test gets freshly built global tables: definitions, classes, regions and static objects.
// The tests share no state through the fixture, but globals that TearDown does not restore, such
// as caste_levels, must be put back by the test that changes them.
class Spawn : public testing::Test {
protected:
    void SetUp() override {
        const char* names[] = {"NONE", "FIGHTER", "TANK", "CARRIER", "PERSON", "FAST", "STILL"};
        const int16_t types[] = {1, 22, 3, 24, 5, 22, 3};
        const uint32_t flags[] = {0, 0x28, 0, 0x28, 0, 0x28, 0};
        const int32_t cruise[] = {0, 100, 50, 20, 3, 100000, 0};
        // Definition i and object_class_list entry i describe the same type, so both lists have to
        // grow together in this one loop.
        for (int i = 0; i < type_count; ++i) {
            objdef d{};
            d.class_type = types[i];
            d.class_flags = flags[i];
            d.cruise_speed = cruise[i];
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            objdef_table.push_back(d);
            object_class_list.push_back({std::string(names[i]) + ".3D", "", 0});
        }
        objdef_count = type_count;
        std::vector<class_desc> classes;
        // Starts at 1 because slot 0 is the empty type. FIGHTER, for example, is written with the
        // numbers 101 and 1, the latter being its index in objdef_table.
        for (int i = 1; i < type_count; ++i) classes.push_back({names[i], int16_t(100 + i), int16_t(i)});
        // The class table goes through the file writer and then the reader, so the tests run on
        // data loaded the way a file would be.
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");

        std::vector<connect_region_desc> list(region_total);
        list[space].names = {"Sol", "", "", "", ""};
        // Kinds 1 (planet), then one of each kind 4-11, then a kind 4 without
        // a static object (the last one).
        list[space].locations.push_back({.id = 0, .kind = 1, .name = "Planet"});
        // Kind 4 gets id 1 and kind 11 gets id 8, which are also their indexes in the list. The
        // patrol list test relies on this spacing to get from a position back to a kind.
        for (int16_t kind = 4; kind <= 11; ++kind)
            list[space].locations.push_back({.id = int16_t(kind - 3), .kind = kind, .name = "L" + std::to_string(kind)});
        list[space].locations.push_back({.id = 9, .kind = 4, .name = "Unloaded"});
        list[surface].names = {"NulSpace", "", "", "", ""};
        list[surface].surface_kind = 7;
        list[empty].names = {"Empty", "", "", "", ""};
        auto connect = connect_file_bytes(list);
        ASSERT_TRUE(connect);
        ASSERT_EQ(connect_read(*connect, "connect.dat"), "");
        auto locations = region_locations(regions[space]);
        // The bound i + 1 < size leaves out the last location, so "Unloaded" keeps an empty
        // static_object and exercises the skip paths.
        for (size_t i = 0; i + 1 < locations.size(); ++i) {
            auto* s = new object_core;
            // Location i stands at x = 1000 * i: the planet at 0, kind 4 at 1000, kind 11 at 8000.
            // The gaps are wide enough that points up to 500 away still lie nearest their own
            // object.
            s->position = vec3d(1000.0 * double(i), 0, 0);
            s->radius = 10;
            // The fixture owns these objects; the locations hold just handles to them. TearDown
            // deletes them through this vector.
            statics.push_back(s);
            locations[i].static_object = head_handle(s);
        }
        order_calls = {};
        // A fixed seed makes the random draws repeatable for tests that do not seed by themselves.
        crt::srand(1);
    }
    // Objects go first, then the region and definition tables they refer to, and the leak counts
    // are checked after that.
    void TearDown() override {
        for (int r = 0; r < region_total; ++r)
            while (dynamic* d = dynamic_resolve(regions[r].objects)) {
                regions[r].remove_dynamic(d, false);
                d->release(false);
                delete d;
            }
        for (object_core* s : statics) delete s;
        connect_free();
        // The body is empty on purpose: each call does the work, and the loop ends when the call
        // returns false.
        while (group_flush_one()) {
        }
        class_free_all();
        objdefs_free();
        // Any object head or memory block still allocated at this point fails the test that left
        // it behind. The handle table is reset after both counts have been read.
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }
    // Follows the next handles from the region's head until one resolves to null. The order is
    // kept, and the tests depend on it: a newly spawned object is expected at the back.
    static std::vector<dynamic*> listed(region& r) {
        std::vector<dynamic*> out;
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) out.push_back(d);
        return out;
    }
    std::vector<object_core*> statics;
};

TEST_F(Spawn, OnTheGroundOnlyWhatDoesNotFly) {
    struct row {
        int region, type;
        bool landed;
    };
    const row table[] = {
        {surface, t_tank, true}, {surface, t_person, true}, {surface, t_fighter, false}, {space, t_tank, false},
    };
    for (const row& x : table) {
        SCOPED_TRACE(x.type);
        // The second vector is the point to face, not a direction; here the object looks along +x.
        dynamic* d = regions[x.region].spawn_dynamic(x.type, vec3d(5, 6, 700), vec3d(50, 6, 700));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(V(d->landed), x.landed ? 1 : 0);
        // Landing replaces the requested height of 700 with 0 and leaves x as given. An object
        // that is not landed keeps all of its height.
        EXPECT_DOUBLE_EQ(V(d->position.z), x.landed ? 0.0 : 700.0);
        EXPECT_DOUBLE_EQ(V(d->position.x), 5.0);
        // A spawned object starts at the cruise speed of its definition, such as 100 for the
        // fighter and 50 for the tank.
        EXPECT_FLOAT_EQ(V(d->speed), float(objdef_table[size_t(x.type)].cruise_speed));
        EXPECT_EQ(listed(regions[x.region]).back(), d);
    }
}

TEST_F(Spawn, FormationRanksThinkTimesAndFollowers) {
    // A formation of zero craft returns null and has no leader to hand back.
    EXPECT_EQ(regions[space].spawn_formation(3, 14, 0, {}, {}, t_fighter, nullptr, nullptr, true, false), nullptr);
    // The first two arguments are race and caste, the third the number of craft including the
    // leader. The first of the two flags makes the members follow the leader; it is on here and
    // off in the next test.
    dynamic* leader =
        regions[space].spawn_formation(3, 14, 5, vec3d(1000, 0, 0), vec3d(1000, 500, 0), t_fighter, nullptr, nullptr, true, false);
    ASSERT_NE(leader, nullptr);
    const std::vector<dynamic*> all = listed(regions[space]);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], leader);
    EXPECT_EQ(V(leader->order), 4);
    EXPECT_EQ(V(leader->think_period), 1000);
    EXPECT_EQ(V(leader->maneuver), 2);
    EXPECT_EQ(order_calls.calls, 0);  // caste 14 has no default order
    // Spawned from the rear rank forward: m = 4, 3, 2, 1.
    struct member {
        int m;
        int think;
    };
    // The think time grows in spawn order, not with the rank number: (6 - m) * 1000, so m = 4 gets
    // 2000 and m = 1 gets 5000. The members therefore do not all think at the same moment.
    const member table[] = {{4, 2000}, {3, 3000}, {2, 4000}, {1, 5000}};
    for (size_t i = 0; i < 4; ++i) {
        dynamic* d = all[i + 1];
        const int m = table[i].m;
        SCOPED_TRACE(m);
        // The division is on integers, so the ranks step back in pairs: m = 1 gives 3 radii, m = 2
        // and 3 give 6, and m = 4 gives 9.
        const double dist = 3.0 * V(leader->radius) * (m / 2 + 1);
        // The offset is turned into the leader's own frame, where x points ahead, so the checks
        // hold whichever way the leader faces. For m = 3 the result is 6 radii behind, 6 to the +y
        // side and 3 down.
        const vec3d local = obj_transform_unrotate(vec3d_sub(d->position, leader->position), leader->transform);
        EXPECT_NEAR(local.x, -dist, 1e-3);
        EXPECT_NEAR(local.y, m % 2 ? dist : -dist, 1e-3);
        EXPECT_NEAR(local.z, -dist / 2, 1e-3);
        EXPECT_EQ(V(d->think_countdown), table[i].think);
        EXPECT_EQ(V(d->think_period), table[i].think);
        EXPECT_EQ(dynamic_resolve(d->leader), leader);
        EXPECT_EQ(V(d->order), 3);
        EXPECT_EQ(V(d->state), 7);
        EXPECT_EQ(V(d->race), 3);
        EXPECT_EQ(V(d->caste), 14);
        EXPECT_FLOAT_EQ(V(d->speed), 100.0f);
    }
}

TEST_F(Spawn, FormationAgainstATargetOrWithAHome) {
    dynamic* enemy = regions[space].spawn_dynamic(t_tank, vec3d(9000, 0, 0), vec3d(0, 0, 0));
    dynamic* leader =
        regions[space].spawn_formation(2, 16, 2, vec3d(0, 0, 0), vec3d(1, 0, 0), t_fighter, enemy, nullptr, false, false);
    // The leader of a formation with a target gets order 1, the target as its goal, and a relation
    // that marks the target as hostile.
    EXPECT_EQ(V(leader->order), 1);
    EXPECT_EQ(leader->get_target(), enemy);
    EXPECT_EQ(dynamic_resolve(leader->goal), enemy);
    ASSERT_NE(leader->find_relation(enemy), nullptr);
    EXPECT_EQ(V(leader->find_relation(enemy)->hostile), 1);
    // The member of caste 16 patrols by default instead of joining the attack.
    dynamic* member = listed(regions[space]).back();
    EXPECT_EQ(V(member->order), 7);
    EXPECT_EQ(member->get_target(), nullptr);

    // Clears the counter so that the check below covers the second formation alone.
    order_calls = {};
    dynamic* base = regions[space].spawn_dynamic(t_carrier, vec3d(0, 0, 0), vec3d(1, 0, 0));
    // The same carrier is passed as target and as home, and both the leader and the member take
    // over both.
    leader = regions[space].spawn_formation(2, 16, 3, vec3d(0, 0, 0), vec3d(1, 0, 0), t_fighter, base, base, false, false);
    EXPECT_EQ(order_calls.calls, 0);  // a home means no default orders
    for (dynamic* d : {leader, listed(regions[space]).back()}) {
        EXPECT_EQ(dynamic_resolve(d->home), base);
        EXPECT_EQ(d->get_target(), base);
        EXPECT_EQ(dynamic_resolve(d->leader), nullptr);  // no follow flag
    }
}

TEST_F(Spawn, DefaultOrdersByCaste) {
    struct row {
        uint8_t caste;
        bool given;
        int order;         // the order code after, from 28 (NONE)
    };
    // A craft without a class neither withdraws, flees, salvages nor returns
    // to base: only the region orders change it.
    const row table[] = {
        {2, true, 28},  {3, true, 28},  {9, true, 28},  {12, true, 28}, {17, true, 28}, {11, true, 28},
        {13, true, 9},  {15, true, 9},  {16, true, 7},  {18, true, 7},  {14, false, 28}, {0, false, 28},
    };
    // This object is never put into a region, so the calls below work from its own fields.
    dynamic object;
    object.person_id = -1;  // a craft, not a crew member
    for (const row& x : table) {
        SCOPED_TRACE(int{x.caste});
        object.caste = x.caste;
        // Reset for each row, or the order set for one caste would show up in the next: caste 14
        // would inherit the 7 of caste 18.
        object.order = 28;
        // The return value says whether the caste has default orders, not whether the order
        // changed. Caste 2 returns true and still keeps 28.
        EXPECT_EQ(assign_default_orders(object), x.given);
        EXPECT_EQ(int(object.order), x.order);
    }
    // Caste 1 withdraws on an even draw (LEAVE for the planet), else flees,
    // which takes it home to its station first (DOCK).
    dynamic* station = regions[space].spawn_dynamic(t_still, vec3d(0, 0, 0), vec3d(1, 0, 0));
    dynamic* craft = regions[space].spawn_dynamic(t_fighter, vec3d(100, 0, 0), vec3d(1, 0, 0));
    craft->caste = 1;
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        crt::srand(uint32_t(i));
        // Peeks at the first draw for this seed, then seeds again so that the call under test sees
        // the same draw. A new random draw placed earlier in assign_default_orders would break
        // this prediction.
        const bool even = crt::rand() % 2 == 0;
        crt::srand(uint32_t(i));
        craft->order = 28;
        craft->home = head_handle(station);
        EXPECT_TRUE(assign_default_orders(*craft));
        EXPECT_EQ(int(craft->order), even ? 26 : 0) << i;
        seen.insert(craft->order);
    }
    // Guards against a vacuous pass: the twenty seeds must have reached both branches.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Spawn, RandomCloakOnlyAboveTechnologyLevelThree) {
    dynamic* carrier = regions[space].spawn_dynamic(t_carrier, {}, vec3d(1, 0, 0));
    dynamic* tank = regions[space].spawn_dynamic(t_tank, {}, vec3d(1, 0, 0));
    carrier->caste = tank->caste = 5;
    // Level 3 is the highest that still refuses the cloak; level 4 below is the first that allows
    // it.
    caste_levels[5] = 3;
    for (int i = 0; i < 30; ++i) cloak_random(*carrier);
    EXPECT_EQ(V(carrier->cloak_state), 0);
    caste_levels[5] = 4;
    // Even at a sufficient level the tank stays visible, which shows that the kind of object
    // counts as well as its caste.
    for (int i = 0; i < 30; ++i) cloak_random(*tank);
    EXPECT_EQ(V(tank->cloak_state), 0);
    // Each call is a chance, not a certainty, so it is repeated up to 30 times and stops at the
    // first success.
    for (int i = 0; i < 30 && carrier->cloak_state == 0; ++i) cloak_random(*carrier);
    EXPECT_EQ(V(carrier->cloak_state), 2);  // on at once
    EXPECT_EQ(V(carrier->cloak_tactics) & 0x06, 0x06);
    // caste_levels is global and TearDown leaves it alone, so the level is put back here for later
    // tests.
    caste_levels[5] = 0;
}

TEST_F(Spawn, PointsNearLocationsByKind) {
    // A region without locations yields the origin instead of failing on an empty list.
    EXPECT_DOUBLE_EQ(regions[empty].random_point_near_location().x, 0.0);
    const auto locations = region_locations(regions[space]);
    for (int i = 0; i < 200; ++i) {
        // Which location the draw picks is the generator's first draw.
        crt::srand(uint32_t(i));
        const region_location& l = locations[size_t(crt::rand()) % locations.size()];
        crt::srand(uint32_t(i));
        const vec3d p = regions[space].random_point_near_location();
        const object_head* s = head_resolve(l.static_object);
        // The draw may land on "Unloaded", which has no object to measure from, so that seed is
        // skipped.
        if (!s) continue;
        const double d = vec3d_length(vec3d_sub(p, s->position));
        if (l.kind == 1) {
            EXPECT_GE(d, 20 - 1e-3);
            EXPECT_LE(d, 40 + 1e-3);
        } else {
            EXPECT_GE(d, 100 - 1e-3);
            EXPECT_LE(d, 500 + 1e-3);
        }
    }
}

TEST_F(Spawn, PatrolListsTakeNavigationStopsOnly) {
    dynamic* d = regions[space].spawn_dynamic(t_fighter, {}, vec3d(1, 0, 0));
    make_patrol_list(*d);
    // Kinds 7 and 10 are left out, as is the planet. The second kind 4 location has no static
    // object and adds nothing.
    ASSERT_EQ(V(d->patrol_object_count), 6);  // kinds 4, 5, 6, 8, 9, 11 with a static object
    EXPECT_EQ(V(d->patrol_object_cursor), 0);
    // The list is a memory block of packed handles reached through its own handle, hence the cast
    // of the raw bytes.
    const auto* stops = reinterpret_cast<const platform::handle32*>(block_bytes(d->patrol_objects).data());
    std::set<int16_t> kinds;
    for (int i = 0; i < 6; ++i) {
        const object_head* s = head_resolve(stops[i]);
        ASSERT_NE(s, nullptr);
        // Reverses the placement in SetUp: x = 1000 gives kind 4 and x = 8000 gives kind 11.
        // Because this is a set, a stop listed twice would leave fewer than six kinds.
        kinds.insert(int16_t(s->position.x / 1000 + 3));
    }
    EXPECT_EQ(kinds, (std::set<int16_t>{4, 5, 6, 8, 9, 11}));

    dynamic* lonely = regions[empty].spawn_dynamic(t_fighter, {}, vec3d(1, 0, 0));
    make_patrol_list(*lonely);
    EXPECT_EQ(V(lonely->patrol_object_count), 0);
    // With no stops, no block is allocated and the handle stays empty.
    EXPECT_FALSE(lonely->patrol_objects);
    clear_all_path_points(*d);
}

TEST_F(Spawn, PatrolPathsOnPlanetSurfaces) {
    dynamic* in_space = regions[space].spawn_dynamic(t_fighter, vec3d(1, 2, 3), vec3d(9, 2, 3));
    // Off a planet surface the builder returns the zero vector and allocates no path, so callers
    // cannot take the result for a real waypoint there.
    const vec3d zero = make_patrol_path(*in_space);
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0);
    EXPECT_FALSE(in_space->path_points);

    struct row {
        int type;
        double min_leg, max_leg;
    };
    // Fighter: (10000..19999) x 100 / 500 x 4; fast: always capped; still: 0.
    const row table[] = {{t_fighter, 8000, 15999.2}, {t_fast, 100000, 100000}, {t_still, 0, 0}};
    for (const row& x : table) {
        SCOPED_TRACE(x.type);
        for (int seed = 0; seed < 10; ++seed) {
            crt::srand(uint32_t(seed));
            dynamic* d = regions[surface].spawn_dynamic(x.type, vec3d(100, 200, 0), vec3d(100, 900, 0));
            const vec3d first = make_patrol_path(*d);
            const int count = d->path_point_count;
            ASSERT_GE(count, 5);
            ASSERT_LE(count, 10);
            // Point 0 is the craft's own starting position, marked by key -1, so the path begins
            // at point 1 and that point is returned.
            EXPECT_EQ(V(d->path_point_cursor), 1);
            const auto* points = reinterpret_cast<const path_point*>(block_bytes(d->path_points).data());
            EXPECT_DOUBLE_EQ(V(points[0].position.y), 200.0);
            EXPECT_EQ(V(points[0].key), -1);
            EXPECT_DOUBLE_EQ(first.y, V(points[1].position.y));
            // The first leg runs straight ahead (+y).
            EXPECT_NEAR(V(points[1].position.x), 100.0, 1e-3);
            for (int i = 1; i < count; ++i) {
                const double leg = vec3d_length(vec3d_sub(points[i].position, points[i - 1].position));
                EXPECT_GE(leg, x.min_leg - 1);
                EXPECT_LE(leg, x.max_leg + 1);
                EXPECT_EQ(V(points[i].kind), 0);
            }
            // A path that exists is handed out at its cursor, not rebuilt.
            d->path_point_cursor = 3;
            // Index 3 is within range because a path has at least five points.
            EXPECT_DOUBLE_EQ(make_patrol_path(*d).x, V(points[3].position.x));
        }
    }
}

}  // namespace
