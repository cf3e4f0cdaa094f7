// Orders and targets: the fields each operation sets and the links it
// clears, with the edge cases (dock stays, the player's carrier, leaving a
// planet, bad region indexes, a tow of a static, a null escort, an
// unreachable region); the navigation reference; the return to base by
// class type.
#include <gtest/gtest.h>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

int V(int v) { return v; }

class Orders : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
        objdef_table[fighter].cruise_speed = 250;
    }
    void TearDown() override {
        route_cache_free();
        standin_reset();
        DamageFixture::TearDown();
    }
    static bool links(platform::handle32 h, const object_core* o) { return h == head_handle(o); }
};

TEST_F(Orders, DockingStaysAndWhereTheCraftStarts) {
    struct row {
        const char* name;
        int where, station_where;
        int stay;
        int32_t stay_ms;
        int state;
    } rows[] = {{"vanish on docking", space, space, 0, 0, 2},
                {"stay for good", space, space, -1, -1, 2},
                {"ten minutes", space, space, 10, 600000, 2},
                {"a stay past the field's range holds at its top", space, space, 536881664, 2147483647, 2},
                {"from a surface to a station in space", surface, space, 0, 0, 9},
                {"on the surface to a surface station", surface, surface, 0, 0, 2}};
    for (const row& r : rows) {
        dynamic* d = make(fighter, r.where);
        dynamic* s = make(station, r.station_where);
        d->set_position(vec3d(10, 20, 30));
        d->order_value = 5;
        d->route_gate = head_handle(s);
        order_dock(*d, s, r.stay, 0);
        EXPECT_EQ(V(d->order), 0) << r.name;
        EXPECT_EQ(V(d->state), r.state) << r.name;
        EXPECT_EQ(V(d->dock_stay_ms), r.stay_ms) << r.name;
        EXPECT_TRUE(links(d->goal, s) && links(d->target, s) && links(d->dock_station, s)) << r.name;
        EXPECT_FALSE(d->route_gate) << r.name;
        EXPECT_FLOAT_EQ(V(int(d->cruise_speed)), 250) << r.name;
        EXPECT_EQ(V(d->order_value), 5) << r.name;  // a value of 0 keeps the old one
        if (r.state == 9) {
            const vec3d climb = d->landing_point;
            EXPECT_DOUBLE_EQ(climb.x, 10.0);
            EXPECT_DOUBLE_EQ(climb.z, 152400.0);
        }
    }
    // The player's carrier neither stays away nor takes a value.
    craft_record* carrier = player_record(0, warship);
    dynamic* s = make(station);
    carrier->order_value = 3;
    order_dock(*carrier, s, 10, 7);
    EXPECT_EQ(V(carrier->dock_stay_ms), 0);
    EXPECT_EQ(V(carrier->order_value), 3);
    // Null or itself: nothing.
    dynamic* d = make(fighter);
    d->order = 4;
    order_dock(*d, nullptr, 0, 0);
    order_dock(*d, d, 0, 0);
    EXPECT_EQ(V(d->order), 4);
}

TEST_F(Orders, SpeedDemandsStayWithinTheClassTopSpeed) {
    // The class's cruise speed is 250; an order's cruise speed and any other
    // demand (5,000 ahead, 5,000 astern) are held within the top speed.
    struct row {
        int top_speed;
        float cruise, ahead, astern;
    } rows[] = {{0, 250, 5000, -5000}, {300, 250, 300, -300}, {250, 250, 250, -250}, {200, 200, 200, -200}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.top_speed);
        objdef_table[fighter].max_speed = r.top_speed;
        dynamic* d = make(fighter, space);
        dynamic* s = make(station, space);
        order_dock(*d, s, 0, 0);
        EXPECT_FLOAT_EQ(d->cruise_speed, r.cruise);
        EXPECT_FLOAT_EQ(d->within_class_speed(5000), r.ahead);
        EXPECT_FLOAT_EQ(d->within_class_speed(-5000), r.astern);
        EXPECT_FLOAT_EQ(d->within_class_speed(180), 180);
    }
    objdef_table[fighter].max_speed = 0;
}

TEST_F(Orders, RegionOrdersKeepTheGoalRegionForABadIndex) {
    struct row {
        const char* name;
        void (*give)(dynamic&, int);
        int order;
        int32_t value;  // order_value after, from 0x12345678
    } rows[] = {
        {"sad", [](dynamic& d, int r) { order_sad(d, r, 7); }, 4, 0x12000007},
        {"sead", [](dynamic& d, int r) { order_sead(d, r, 7); }, 5, 0x12000007},
        {"cap", [](dynamic& d, int r) { order_cap(d, r, 7); }, 6, 0x12000007},
        {"patrol", [](dynamic& d, int r) { order_patrol(d, r); }, 7, 0x12345678},
        {"lay", [](dynamic& d, int r) { order_lay(d, r, 7); }, 8, 0x12340007},
        {"sweep", [](dynamic& d, int r) { order_sweep(d, r, 7); }, 9, 0x12340007},
    };
    for (const row& r : rows) {
        for (int index : {-1, int(region_count), int(surface)}) {
            dynamic* d = make(fighter);
            d->goal_region = space;
            d->order_value = 0x12345678;
            d->state = 3;
            r.give(*d, index);
            EXPECT_EQ(V(d->order), r.order) << r.name << " " << index;
            EXPECT_EQ(V(d->goal_region), index == surface ? surface : space) << r.name << " " << index;
            EXPECT_EQ(V(d->order_value), r.value) << r.name;
            EXPECT_EQ(V(d->state), 3) << r.name;  // the state is not touched
        }
    }
    dynamic* d = make(fighter);
    d->goal = head_handle(d);
    order_sweep(*d, space, 18);
    EXPECT_EQ(V(d->patrol_wait_ms), 7500);
    EXPECT_FALSE(d->goal);
}

TEST_F(Orders, TargetsLeadersEscortsAndTheirRelease) {
    dynamic* d = make(fighter);
    dynamic* a = make(fighter);
    dynamic* b = make(station);
    d->formation_offset = vec3d(1, 2, 3);
    // Strike: target and goal, PURSUE, and the pair made hostile.
    order_strike(*d, a);
    EXPECT_EQ(V(d->order), 1);
    EXPECT_EQ(V(d->state), 7);
    EXPECT_TRUE(links(d->target, a) && links(d->goal, a));
    EXPECT_DOUBLE_EQ(vec3d_length(d->formation_offset), 0.0);
    ASSERT_NE(d->find_relation(a), nullptr);
    EXPECT_EQ(V(d->find_relation(a)->hostile), 1);
    order_strike(*d, nullptr);
    EXPECT_FALSE(d->target);
    EXPECT_FALSE(d->goal);
    // Leader: all four links; released, only the links to it go.
    set_leader(*d, a);
    EXPECT_EQ(V(d->order), 3);
    EXPECT_TRUE(links(d->leader, a) && links(d->escorted, a) && links(d->target, a) && links(d->goal, a));
    d->target = head_handle(b);
    set_leader(*d, nullptr);
    EXPECT_FALSE(d->leader);
    EXPECT_FALSE(d->escorted);
    EXPECT_FALSE(d->goal);
    EXPECT_TRUE(links(d->target, b));
    // Escort: the leader only when there was none; a null escort keeps an
    // unrelated target.
    d->leader = head_handle(b);
    order_escort(*d, a);
    EXPECT_TRUE(links(d->escorted, a) && links(d->goal, a) && links(d->leader, b));
    d->target = head_handle(b);
    order_escort(*d, nullptr);
    EXPECT_FALSE(d->escorted);
    EXPECT_FALSE(d->goal);
    EXPECT_TRUE(links(d->target, b));
    // Recover: a full dynamic gets the order; a static only the links.
    EXPECT_FALSE(order_recover(*d, d, 1));
    EXPECT_TRUE(order_recover(*d, a, 9));
    EXPECT_EQ(V(d->order), 11);
    EXPECT_EQ(V(d->order_value), 9);
    auto* rock = new object_core;
    group_add_static(*group_from_handle(regions[space].group), rock);
    d->order = 4;
    EXPECT_TRUE(order_recover(*d, rock, 2));
    EXPECT_EQ(V(d->order), 4);
    EXPECT_TRUE(links(d->target, rock) && links(d->goal, rock));
    // Fly to: the default order becomes SAD; PURSUE a dynamic, COLLIDE a static.
    d->order = 0;
    order_fly_to(*d, rock);
    EXPECT_EQ(V(d->order), 4);
    EXPECT_EQ(V(d->state), 2);
    d->order = 1;
    order_fly_to(*d, a);
    EXPECT_EQ(V(d->order), 1);
    EXPECT_EQ(V(d->state), 7);
    // Stop: HOLD in HALT, no target, no goal region.
    d->goal_region = surface;
    order_stop(*d);
    EXPECT_EQ(V(d->order), 12);
    EXPECT_EQ(V(d->state), 14);
    EXPECT_EQ(V(d->goal_region), -1);
    EXPECT_FALSE(d->target);
}

TEST_F(Orders, TowsLockedTowsAndStatics) {
    dynamic* tug = make(freighter);
    dynamic* load = make(cargo_pod);
    dynamic* base = make(station);
    order_tow(*tug, load, 0, base, 0);
    EXPECT_EQ(V(tug->order), 27);
    EXPECT_EQ(V(tug->state), 7);
    EXPECT_TRUE(links(tug->tow_target, load) && links(tug->target, load) && links(tug->goal, load));
    EXPECT_TRUE(links(tug->tow_destination, base));
    // Locked: the second order delivers.
    load->towed_by = head_handle(tug);
    order_tow(*tug, load, 5, base, 0);
    EXPECT_EQ(V(tug->state), 2);
    EXPECT_TRUE(links(tug->target, base));
    EXPECT_FALSE(tug->goal);
    EXPECT_EQ(V(tug->tow_mode()), 0);
    EXPECT_EQ(V(tug->tow_after()), 1);
    // Towed to itself: no destination, mode 2.
    dynamic* other = make(cargo_pod);
    order_tow(*tug, other, 0, other, 0);
    EXPECT_FALSE(tug->tow_destination);
    EXPECT_EQ(V(tug->tow_mode()), 2);
    EXPECT_FALSE(load->towed_by);  // the old load is let go
    // A static: only the mode words.
    auto* rock = new object_core;
    group_add_static(*group_from_handle(regions[space].group), rock);
    tug->order = 4;
    order_tow(*tug, rock, 3, nullptr, 4);
    EXPECT_EQ(V(tug->tow_mode()), 3);
    EXPECT_EQ(V(tug->tow_after()), 4);
    EXPECT_EQ(V(tug->order), 4);
    EXPECT_TRUE(links(tug->tow_target, other));
    // Null: the links to the towed object go.
    order_tow(*tug, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(tug->tow_target);
    EXPECT_FALSE(tug->goal);
}

TEST_F(Orders, AnUnreachableRegionChangesNothing) {
    dynamic* d = make(fighter);
    dynamic* a = make(fighter);
    d->target = head_handle(a);
    d->order = 1;
    d->goal_region = -1;
    order_goto_region(*d, nulspace);  // no jump point leads there
    order_goto_region(*d, -1);
    EXPECT_EQ(V(d->order), 1);
    EXPECT_TRUE(links(d->target, a));
    EXPECT_EQ(V(d->goal_region), -1);
}

TEST_F(Orders, ReturnToBaseByClassType) {
    objdef_table[warship].class_type = 25;  // a base
    struct row {
        const char* name;
        int class_index;
        int where;
        bool base_here;
        uint32_t flags;
        const char* outcome;  // "home", "kept", "destroyed", "stopped"
    } rows[] = {
        // First, while the surface has no base of any kind.
        {"a person without medkits is lost", person, surface, false, 0, "destroyed"},
        {"a fighter in space with no station keeps its orders", fighter, space, false, 0x08, "kept"},
        {"a fighter on a surface homes to the base", fighter, surface, true, 0x08, "home"},
        {"a person goes to a base", person, surface, true, 0, "home"},
        {"a drone is never sent home", drone, surface, true, 0, "kept"},
    };
    for (const row& r : rows) {
        objdef_table[size_t(r.class_index)].class_flags = r.flags;
        dynamic* d = make(r.class_index, r.where);
        dynamic* base = r.base_here ? make(warship, r.where) : nullptr;
        d->order = 4;
        d->state = 7;
        return_to_base(*d);
        const std::string outcome = r.outcome;
        if (outcome == "home") {
            EXPECT_EQ(V(d->order), 0) << r.name;
            EXPECT_EQ(V(d->state), 2) << r.name;
            EXPECT_TRUE(links(d->home, base) && links(d->dock_station, base) && links(d->goal, base)) << r.name;
        } else if (outcome == "kept") {
            EXPECT_EQ(V(d->order), 4) << r.name;
            EXPECT_FALSE(d->home) << r.name;
        } else if (outcome == "destroyed") {
            EXPECT_NE(V(d->life), V(life_active)) << r.name;
        }
        if (base) base->life = 0;  // out of the next rows
    }
    // A crew member whose home is elsewhere waits to be taken off.
    dynamic* marine = make(person, surface);
    marine->person_id = 4;
    marine->home = head_handle(make(station, space));
    return_to_base(*marine);
    EXPECT_NE(marine->flags & object_evacuate, 0u);
    EXPECT_EQ(V(marine->order), 12);
    // The player's craft without a home stops.
    craft_record* own = player_record(1, fighter, surface);
    own->slot_state = slot_stolen_away;
    qvtest::the_player = own;
    return_to_base(*own);
    EXPECT_EQ(V(own->order), 12);
    EXPECT_FALSE(own->home);
}

TEST_F(Orders, ACarrierIsAHomeOnlyForFightersThatCannotLandVertically) {
    objdef_table[warship].class_type = 24;
    for (uint32_t flags : {0x08u, 0u}) {
        objdef_table[fighter].class_flags = flags;
        dynamic* d = make(fighter, surface);
        dynamic* carrier = make(warship, surface);
        d->order = 4;
        return_to_base(*d);
        EXPECT_EQ(links(d->home, carrier), flags == 0) << flags;
        carrier->life = 0;  // out of the next round
    }
}

}  // namespace
