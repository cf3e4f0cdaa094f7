// The navigation reference: targets in the own region, in another space
// region and on a surface below, goal regions, crew persons stopped with the
// evacuate flag, the cached gate reused; and the goal position.
#include <gtest/gtest.h>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

// Takes its argument by value, so a packed field is copied before the gtest macros, which bind
// their arguments by reference, get to it. Narrow integer fields also widen to int for the
// comparison.
int V(int v) { return v; }

class Navigation : public DamageFixture {
protected:
    static constexpr int vega = region_total;  // a second space region, one jump away
    enum : int { planet_location, jump_location };

    void describe_regions(std::vector<connect_region_desc>& list) override { describe_planet_and_gate(list); }

    // The base fixture must run first, since the code below works on its regions. Each location of
    // the space region then gets its own static object, which the tests compare with the pointer
    // that nav_reference returns.
    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
        load(vega);
        object_group* g = group_from_handle(regions[space].group);
        for (region_location& l : region_locations(regions[space])) {
            auto* o = new object_core;
            o->region = region_handle(space);
            l.static_object = head_handle(o);
            group_add_static(*g, o);
        }
    }
    void TearDown() override {
        route_cache_free();
        standin_reset();
        DamageFixture::TearDown();
    }
    static object_core* location_object(int n) {
        return static_cast<object_core*>(head_resolve(region_locations(regions[space])[size_t(n)].static_object));
    }
};

// Each row builds a fresh object and, where target_where is not negative, a station as its target,
// then checks both the returned reference and what the call wrote into the object.
TEST_F(Navigation, TheReferenceByWhereTheGoalLies) {
    objdef_table[fighter].class_flags = 0x08;
    ASSERT_TRUE(regions[surface].planet_location);
    struct row {
        const char* name;
        int self_class, self_where;
        int target_where;  // -1 none
        int goal_region;
        int person_id;
        int expect;  // 0 target, 1 jump gate, 2 planet entry, 3 null
        bool stopped;
    } rows[] = {
        {"a target here", fighter, space, space, -1, -1, 0, false},
        {"a target in another space region", fighter, space, vega, -1, -1, 1, false},
        {"a goal region", fighter, space, -1, vega, -1, 1, false},
        {"the own region as goal", fighter, space, space, space, -1, 0, false},
        {"a goal on the surface below", fighter, space, -1, surface, -1, 2, false},
        {"a target on a surface elsewhere", fighter, space, surface, -1, -1, 3, false},
        {"a target on the same surface", fighter, surface, surface, -1, -1, 0, false},
        {"a crew person sent away", person, space, -1, vega, 4, 3, true},
        {"nothing", fighter, space, -1, -1, -1, 3, false},
    };
    for (const row& r : rows) {
        dynamic* d = make(r.self_class, r.self_where);
        dynamic* target = r.target_where >= 0 ? make(station, r.target_where) : nullptr;
        d->target = head_handle(target);
        d->goal_region = int16_t(r.goal_region);
        d->person_id = int16_t(r.person_id);
        // A start value other than 12 is needed: the stopped check below looks for the change to
        // 12, which only the crew person row expects.
        d->order = 4;
        object_core* ref = nav_reference(*d);
        object_core* expected = r.expect == 0   ? target
                                : r.expect == 1 ? location_object(jump_location)
                                : r.expect == 2 ? location_object(planet_location)
                                                : nullptr;
        EXPECT_EQ(ref, expected) << r.name;
        EXPECT_EQ(V(d->order) == 12, r.stopped) << r.name;
        // A goal equal to the object's own region is cleared to -1 and the target is used instead,
        // as in the row that has space for both.
        if (r.goal_region == r.self_where) {
            EXPECT_EQ(V(d->goal_region), -1) << r.name;
        }
        if (r.expect == 1 || r.expect == 2) {
            EXPECT_TRUE(d->route_gate == head_handle(expected)) << r.name;
        }
        if (r.expect == 2) {
            EXPECT_TRUE(d->nav_region == region_handle(surface)) << r.name;
        }
        if (r.person_id >= 0) {
            EXPECT_NE(d->flags & object_evacuate, 0u) << r.name;
        }
        EXPECT_EQ(route_cache, nullptr) << r.name;  // the leg's route is not held
    }
    // A cached gate is used as it is.
    dynamic* d = make(fighter);
    d->target = head_handle(make(station, vega));
    object_core* cached = location_object(planet_location);
    // The planet entry is not what a target in vega leads to: the table above expects the jump
    // gate there. Getting the planet entry back therefore shows that the cached handle was taken
    // and no gate was looked up anew.
    d->route_gate = head_handle(cached);
    EXPECT_EQ(nav_reference(*d), cached);
}

TEST_F(Navigation, TheGoalPosition) {
    dynamic* d = make(fighter);
    d->set_position(vec3d(1, 2, 3));
    // No reference: the object itself.
    EXPECT_DOUBLE_EQ(nav_goal_position(*d, false).x, 1.0);
    // A static: its transform origin.
    object_core* gate = location_object(jump_location);
    gate->transform.origin = vec3d(500, 0, 0);
    // With vega as goal the reference is the jump gate, whose origin now lies at x = 500. That
    // value shows the position came from the gate and not from the object itself at x = 1.
    d->goal_region = vega;
    EXPECT_DOUBLE_EQ(nav_goal_position(*d, true).x, 500.0);
    // A person: its eye, up its up axis.
    d->goal_region = -1;
    dynamic* p = make(person);
    p->set_position(vec3d(0, 0, 10));
    p->radius = 1.5f;
    d->target = head_handle(p);
    const vec3d eye = nav_goal_position(*d, false);
    EXPECT_NEAR(eye.z, 10.0 + fp_eye_height(*p), 1e-6);
}

// The first id wins when it is nonzero. With 0 there, script_id falls back to the second, so (0,
// 2050) reads as 2050 and (2049, 2050) as 2049.
TEST_F(Navigation, ScriptIds) {
    dynamic* d = make(fighter);
    set_script_ids(*d, 0, 2050);
    EXPECT_EQ(V(d->script_id()), 2050);
    set_script_ids(*d, 2049, 2050);
    EXPECT_EQ(V(d->script_id()), 2049);
}

}  // namespace
