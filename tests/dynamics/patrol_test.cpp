// The point lists and the patrol step: stops in turn with their waits, the
// end of the tour (home, or a probe's new round), the patrol-zone list,
// mines laid at LAY stops and the sweep's hunt.
#include <gtest/gtest.h>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

// Passing a field by value hands the test macros a plain copy, since they take their arguments by
// reference. A narrow field such as order or state is also widened to int, so a failure prints it
// as a number rather than a character.
int V(int v) { return v; }
platform::handle32 H(platform::handle32 h) { return h; }
float F(float v) { return v; }

// Every test here drives follow_patrol by hand: it sets up what a frame would have changed
// (distance, wait, cursor), calls once and reads the record back.
class Patrol : public DamageFixture {
protected:
    // Three patrol stops (a jump point and two beacons) and a planet, which
    // is none.
    void describe_regions(std::vector<connect_region_desc>& list) override {
        // Only the id and the kind matter to these tests; the other fields keep their defaults.
        auto location = [](int16_t id, int16_t kind) {
            connect_location_desc l;
            l.id = id;
            l.kind = kind;
            return l;
        };
        // Kinds 4 and 11 are the stops and kind 1 is the planet. The planet sits between two
        // beacons, so a tour that wrongly took it would have four entries instead of three.
        list[space].locations = {location(0, 4), location(1, 11), location(2, 1), location(3, 11)};
    }

    void SetUp() override {
        DamageFixture::SetUp();
        object_group* g = group_from_handle(regions[space].group);
        int n = 0;
        // Each location needs a live static object, because the patrol list holds object handles
        // and tour() matches them against static_object. The objects stand 100000 apart along x,
        // the first at 100000, so no two share a place.
        for (region_location& l : region_locations(regions[space])) {
            auto* o = new object_core;
            o->region = region_handle(space);
            o->position = o->transform.origin = vec3d(100000.0 * ++n, 0, 0);
            o->radius = 50;
            o->life = life_active;
            l.static_object = head_handle(o);
            group_add_static(*g, o);
        }
        objdef_table[fighter].cruise_speed = 700;
        objdef_table[fighter].class_flags = 0xa8;  // flies, has engines: it can head home
        // The two mine models the layers drop.
        object_class_list[mine].name = "MINE_CRAB.3D";
        // The class list, the definitions and the class table each grow by one entry here, and
        // objdef_count follows at the end. They must stay in step for one index to mean the same
        // class in all of them.
        object_class_list.push_back({"MINE_LEECH.3D", "LEECH", 0});
        objdef_table.push_back(objdef_table[mine]);
        class_table.emplace_back();
        // Six bytes hold the five letters and the terminating zero.
        class_table.back().name = std::make_unique<char[]>(6);
        std::memcpy(class_table.back().name.get(), "LEECH", 6);
        class_table[size_t(mine)].object_type = mine;
        class_table.back().object_type = class_total;
        objdef_count = int(objdef_table.size());
    }

    // The radius of 20 enters the arrival distance worked out below, and a goal_region of -1 means
    // that no other region has been chosen.
    static dynamic* patroller(int order, int cls = fighter) {
        dynamic* d = make(cls, space);
        d->order = int8_t(order);
        d->state = 8;
        d->goal_region = -1;
        d->radius = 20;
        return d;
    }
    // The stops still to come, in the list's order, as location indexes.
    static std::vector<int> tour(dynamic& d) {
        // The block is raw bytes, so each handle is copied out before it is compared. A handle
        // that matches no location adds nothing, which is why the tests check the size of the
        // result.
        std::vector<int> out;
        std::span<uint8_t> bytes = block_bytes(d.patrol_objects);
        for (int i = 0; i < d.patrol_object_count; ++i) {
            platform::handle32 h;
            std::memcpy(&h, bytes.data() + size_t(i) * sizeof h, sizeof h);
            int k = 0;
            for (const region_location& l : region_locations(regions[space])) {
                if (l.static_object == h) out.push_back(k);
                ++k;
            }
        }
        return out;
    }
    static int mines() {
        int n = 0;
        for (dynamic* o = dynamic_resolve(regions[space].objects); o; o = dynamic_resolve(o->next))
            if (o->definition() && o->definition()->class_type == 10) ++n;
        return n;
    }
};

TEST_F(Patrol, PointListsKeepTheirOrderAndCount) {
    dynamic* d = make(fighter, space);
    // The return value is the new count, so the first point gives 1 and the fifth gives 5.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(add_path_point(*d, vec3d(i, 0, 0), i, uint8_t(i % 3)), i + 1);
    std::span<uint8_t> bytes = block_bytes(d->path_points);
    // The block may be larger than the points in use, so only a lower bound is checked before
    // reading.
    ASSERT_GE(bytes.size(), 5 * sizeof(path_point));
    for (int i = 0; i < 5; ++i) {
        path_point p;
        std::memcpy(&p, bytes.data() + size_t(i) * sizeof p, sizeof p);
        EXPECT_EQ(p.position.x, i);
        EXPECT_EQ(p.key, i);
        EXPECT_EQ(p.kind, i % 3);
    }
    clear_path_points(*d);
    // The second call shows that clearing an already empty list is harmless.
    clear_path_points(*d);
    EXPECT_EQ(V(d->path_point_count), 0);
    EXPECT_EQ(V(d->path_point_cursor), 0);
    add_avoid_point(*d, vec3d(1, 2, 3), -1);
    EXPECT_EQ(V(d->avoid_point_count), 1);
    d->maneuver = 15;
    clear_avoid_points(*d);
    EXPECT_EQ(V(d->avoid_point_count), 0);
    EXPECT_EQ(V(d->maneuver), 2);  // AVOID FOLLOW falls back to FOLLOW
}

TEST_F(Patrol, StopsInTurnWithAWaitAtEach) {
    dynamic* d = patroller(7);
    follow_patrol(*d);
    // The tests read the order of the stops back from the record rather than assume it is the
    // order of the locations.
    const std::vector<int> stops = tour(*d);
    ASSERT_EQ(stops.size(), 3u);  // the planet is no stop
    EXPECT_EQ(V(d->state), 2);
    // The cursor moves on as a stop is taken, so it already names the next one while the craft
    // flies to the first.
    EXPECT_EQ(V(d->patrol_object_cursor), 1);
    EXPECT_EQ(H(d->goal), region_locations(regions[space])[size_t(stops[0])].static_object);
    EXPECT_EQ(F(d->cruise_speed), 700);
    // Not there yet: it flies on.
    d->goal_distance = 1.0e7f;
    follow_patrol(*d);
    EXPECT_EQ(V(d->state), 2);
    // Within three margins: it halts and waits half a minute.
    d->goal_distance = 3 * (20 + 25000 + 50) - 1;
    // One margin is the craft's radius, 25000 and the stop's radius: 20 + 25000 + 50 = 25070.
    // Three make 75210, and the distance of 75209 falls just inside.
    follow_patrol(*d);
    EXPECT_EQ(V(d->state), 14);
    EXPECT_FALSE(d->goal);
    EXPECT_EQ(V(d->patrol_wait_ms), 30000);
    follow_patrol(*d);
    EXPECT_EQ(V(d->state), 14);  // still waiting
    // follow_patrol does not count the wait down itself, so the test ends it by hand.
    d->patrol_wait_ms = 0;
    follow_patrol(*d);
    EXPECT_EQ(H(d->goal), region_locations(regions[space])[size_t(stops[1])].static_object);
}

TEST_F(Patrol, TheEndOfTheTour) {
    struct row {
        const char* what;
        int cls;
        std::vector<int16_t> zones;
        int order_after, cursor_after, goal_region_after;
    };
    // The last row lists this region and another: the other becomes the goal region, and the
    // cursor stays at 3 because no new round begins here.
    const row rows[] = {
        {"an ordinary craft goes home", fighter, {}, 0, 0, -1},
        {"a probe starts a new round", probe, {}, 7, 1, -1},
        {"the region count restarts the tour here", fighter, {int16_t(region_total)}, 7, 1, -1},
        {"another zone becomes the goal region", fighter, {int16_t(region_total), int16_t(nulspace)}, 7, 3, nulspace},
    };
    // Every row gets the same home, so having one is not what sends only the first craft back.
    dynamic* home = make(station, space);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        dynamic* d = patroller(7, r.cls);
        d->home = head_handle(home);
        if (!r.zones.empty()) {
            d->patrol_regions = block_alloc(r.zones.size() * 2, "test", __LINE__);
            std::memcpy(block_bytes(d->patrol_regions).data(), r.zones.data(), r.zones.size() * 2);
            d->patrol_region_count = int16_t(r.zones.size());
        }
        // This first call builds the stop list and sets the cursor to 1; it has to come before the
        // cursor is overwritten.
        follow_patrol(*d);
        d->patrol_object_cursor = 3;  // every stop visited
        d->state = 14;
        follow_patrol(*d);
        EXPECT_EQ(V(d->order), r.order_after);
        // A new round shows 1, not 0, because its first stop is taken in the same call.
        EXPECT_EQ(V(d->patrol_object_cursor), r.cursor_after);
        EXPECT_EQ(V(d->goal_region), r.goal_region_after);
    }
}

TEST_F(Patrol, ALayerLeavesOneMineAtEachStopAndMovesOn) {
    dynamic* d = patroller(8);
    follow_patrol(*d);
    d->goal_distance = 10;
    follow_patrol(*d);
    EXPECT_EQ(mines(), 1);
    EXPECT_EQ(V(d->state), 14);
    EXPECT_EQ(V(d->patrol_wait_ms), 0);  // no wait after laying
    for (dynamic* o = dynamic_resolve(regions[space].objects); o; o = dynamic_resolve(o->next))
        if (o->definition()->class_type == 10) {
            // The lifetime is tested only against its two inclusive bounds, not for an exact
            // value.
            EXPECT_GE(V(o->lifetime), 300000);
            EXPECT_LE(V(o->lifetime), 1799940);
        }
    // With no wait left, a single call takes the second stop, which moves the cursor from 1 to 2.
    follow_patrol(*d);
    EXPECT_EQ(V(d->state), 2);  // the next stop at once
    EXPECT_EQ(V(d->patrol_object_cursor), 2);
}

TEST_F(Patrol, ASweepHuntsTheNearestOfItsClassType) {
    struct row {
        const char* what;
        int prey;
        int state_after;
        bool hostile;
    };
    const row rows[] = {
        {"cargo pods are collected", cargo_pod, 2, false},
        {"anything else is fought", freighter, 7, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        dynamic* d = patroller(9);
        d->position = vec3d(0, 0, 0);
        // The sweep is ordered before any prey exists, so the target has to be found by the
        // follow_patrol call below.
        order_sweep(*d, -1, objdef_table[size_t(r.prey)].class_type);
        dynamic* far = make(r.prey, space);
        far->set_position(vec3d(5000, 0, 0));
        dynamic* near = make(r.prey, space);
        near->set_position(vec3d(0, 3000, 0));
        dynamic* tie = make(r.prey, space);
        tie->set_position(vec3d(0, -3000, 0));
        follow_patrol(*d);
        // The distances are 5000, 3000 and 3000: the far one, made first, must lose, and the tie
        // must not replace the one found before it.
        EXPECT_EQ(dynamic_resolve(d->goal), near);  // the earlier of two at one distance
        EXPECT_EQ(V(d->state), r.state_after);
        // Fighting adds a relation to the prey, while collecting a pod leaves none.
        EXPECT_EQ(d->find_relation(near) != nullptr, r.hostile);
        follow_patrol(*d);
        EXPECT_EQ(V(d->patrol_wait_ms), 15000);  // prey in hand: the sweep goes on
        // The prey is marked dead and purged so that the next row's sweep cannot find it.
        for (dynamic* o : {far, near, tie}) o->life = 0;
        regions[space].purge_dead(false);
    }
}

}  // namespace
