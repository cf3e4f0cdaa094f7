// The radar contact list (filter, colours, ranges, caching, the full list)
// and the target operations over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/radar_fixture.h"

namespace {

using radartest::RadarFixture;

// The tests here board a craft, make objects round it, build the contact list and then look at
// contact_buffer, at each object's contact_index, or at the target the craft ends up with.
// Arguments left off board and make take the fixture's defaults.
class Radar : public RadarFixture {};

// ---- colours: later rules override earlier ones ----

TEST_F(Radar, ContactColourRulesInOrder) {
    // The flags go straight to radar_contact_color and need not match the object's class.
    // make_object receives the carrier because some colours depend on its target slots and tow
    // target.
    struct Case {
        const char* what;
        std::function<object_core*(craft_record& carrier)> make_object;
        uint32_t flags;
        int16_t colour;
    };
    // The overlapping cases fix the order of the rules. A hostile object is 79, with flag 0x200 it
    // is 15, and as a derelict with that flag 7. In target slot 3 it is 14, and if it is also the
    // tow target 11.
    const std::vector<Case> cases = {
        {"neutral, identified", [](craft_record&) { return make(fighter); }, 0, 9},
        {"hostile below 99 %",
         [](craft_record&) {
             dynamic* d = make(fighter, {0, 0, 1000}, hostile);
             // Half of the full value 0x7fffff, so the side is not yet known and the object keeps
             // the neutral colour 9 although it is hostile.
             d->identification = 0x7fffff / 2;
             return d;
         },
         0, 9},
        {"planet location", [](craft_record&) { return location_object(0); }, 0, 99},
        {"jump point location", [](craft_record&) { return location_object(1); }, 0, 111},
        {"gate location", [](craft_record&) { return location_object(2); }, 0, 92},
        {"friendly, takes no orders", [](craft_record&) { return make(fighter, {}, friendly); }, 0, 101},
        {"own fighter record",
         [](craft_record&) {
             // The player's own craft live in fixed records, so this one is filled in by hand
             // instead of being made. Its place in the table gives it 10, where another friendly
             // craft gets 101.
             craft_record* f = craft_record_at(3);
             f->flags = object_placed | object_is_dynamic;
             f->race = friendly;
             f->identification = 0x7fffff;
             return f;
         },
         0, 10},
        {"hostile", [](craft_record&) { return make(fighter, {}, hostile); }, 0, 79},
        {"missile class bit over hostile", [](craft_record&) { return make(fighter, {}, hostile); }, 0x200, 15},
        {"derelict over missile bit",
         [](craft_record&) {
             dynamic* d = make(fighter, {}, hostile);
             d->derelict = 1;
             return d;
         },
         0x200, 7},
        {"disabled (beached)",
         [](craft_record&) {
             dynamic* d = make(tank, {}, hostile);
             d->maneuver = 7;
             return d;
         },
         0, 8},
        {"in carrier target slot 3",
         [](craft_record& c) {
             dynamic* d = make(fighter, {}, hostile);
             c.targets()[3].target = head_handle(d);
             return d;
         },
         0, 14},
        {"slot 0 is not a marked slot",
         [](craft_record& c) {
             dynamic* d = make(fighter, {}, hostile);
             c.targets()[0].target = head_handle(d);
             return d;
         },
         0, 79},
        {"hostile tow target",
         [](craft_record& c) {
             dynamic* d = make(fighter, {}, hostile);
             c.targets()[3].target = head_handle(d);
             c.tow_target = head_handle(d);
             return d;
         },
         0, 11},
    };
    craft_record& c = board(0, carrier);
    for (const Case& k : cases) {
        // One carrier serves all the cases, so marks left by the previous case must go before the
        // next object is coloured.
        for (target_slot& s : c.targets()) s.target = {};
        c.tow_target = {};
        object_core* o = k.make_object(c);
        EXPECT_EQ(radar_contact_color(o, k.flags), k.colour) << k.what;
    }
}

// Two differences from ordinary play: a body with flag 0x4000000 gets 10 even when not identified
// at all, and a hostile craft gets 9 instead of 79.
TEST_F(Radar, DedicatedServerColoursClientBodiesAndSkipsSides) {
    multiplayer_program = true;
    dedicated_server = 1;
    board(0, carrier);
    dynamic* body = make(trooper, {}, hostile);
    body->identification = 0;
    body->flags |= 0x4000000u;
    EXPECT_EQ(radar_contact_color(body, 0), 10);
    EXPECT_EQ(radar_contact_color(make(fighter, {}, hostile), 0), 9);  // no sides without a local player
}

// ---- the filter ----

TEST_F(Radar, FilterByMaskSidesModesLifeAndCloak) {
    // mask_off is cleared from the mask that board gives the craft and mask_on is then added, so
    // each case differs from normal play only in what it names.
    struct Case {
        const char* what;
        int mode;
        int32_t mask_off, mask_on;
        std::function<dynamic*()> make_object;
        bool listed;
    };
    // Some pairs show which bit decides. The missile class has 0x200 and 0x100, and losing 0x100
    // does no harm while losing 0x200 hides it. A hostile needs 0x2000 and a friend 0x4000, but a
    // neutral is listed with both off. Modes 4 and 5 split persons: hostile ones in 4, neutral
    // ones in 5.
    const std::vector<Case> cases = {
        {"space craft in space mode", 2, 0, 0, [] { return make(fighter); }, true},
        {"ground object in space mode", 2, 0, 0, [] { return make(tank); }, false},
        {"ground object in ground mode", 1, 0, 0, [] { return make(tank); }, true},
        {"0x2 object in air mode", 0, 0, 0, [] { return make(buoy); }, true},
        {"0x2 object in ground mode", 1, 0, 0, [] { return make(buoy); }, true},
        {"0x2 object in space mode", 2, 0, 0, [] { return make(buoy); }, true},
        {"craft bit off", 2, 0x20, 0, [] { return make(fighter); }, false},
        {"0x200|0x100 class passes with only 0x200", 2, 0x100, 0, [] { return make(missile); }, true},
        {"missile bit off", 2, 0x200, 0, [] { return make(missile); }, false},
        {"hostile without the enemy bit", 2, 0x2000, 0, [] { return make(fighter, {}, hostile); }, false},
        {"hostile with the enemy bit", 2, 0, 0, [] { return make(fighter, {}, hostile); }, true},
        {"friend without the friendly bit", 2, 0x4000, 0, [] { return make(fighter, {}, friendly); }, false},
        {"neutral without both side bits", 2, 0x6000, 0, [] { return make(fighter); }, true},
        {"no class flags", 2, 0, 0, [] { return make(blank); }, false},
        {"hostile person in mode 4", 4, 0, 0, [] { return make(trooper, {}, hostile); }, true},
        {"neutral person in mode 4", 4, 0, 0, [] { return make(trooper); }, false},
        {"neutral person in mode 5", 5, 0, 0, [] { return make(trooper); }, true},
        {"hostile person in mode 5", 5, 0, 0, [] { return make(trooper, {}, hostile); }, false},
        {"craft in mode 4", 4, 0, 0, [] { return make(fighter, {}, hostile); }, false},
        {"deactivated (life 0x7F)", 2, 0, 0,
         [] {
             dynamic* d = make(fighter);
             // Only this exact life value hides an object; the neighbouring 126 and the exploding
             // 0x81 stay listed.
             d->life = life_deactivated;
             return d;
         },
         false},
        {"exploding (life 0x81)", 2, 0, 0,
         [] {
             dynamic* d = make(fighter);
             d->life = life_destroyed;
             return d;
         },
         true},
        {"vanished (life 126)", 2, 0, 0,
         [] {
             dynamic* d = make(fighter);
             d->life = life_vanished;
             return d;
         },
         true},
        {"cloaked", 2, 0, 0,
         [] {
             dynamic* d = make(fighter);
             d->cloak_state = 2;
             return d;
         },
         false},
        {"docked", 2, 0, 0,
         [] {
             dynamic* d = make(fighter);
             d->state_bits |= state_docked;
             return d;
         },
         false},
    };
    for (const Case& k : cases) {
        // All regions are unloaded and loaded again, so that objects from earlier cases cannot
        // appear in the list.
        region_unload_all();
        for (int r = 0; r < region_total; ++r) load(r);
        craft_record& c = board(17, fighter, sol, k.mode);
        c.radar_mask = (c.radar_mask & ~k.mask_off) | k.mask_on;
        dynamic* d = k.make_object();
        rebuild();
        EXPECT_EQ(is_listed(d), k.listed) << k.what;
        // The link is checked both ways: a listed object's index must lead to the entry that
        // points back at it, and an object left out must hold -1.
        const int index = d->contact_index;
        if (k.listed) EXPECT_TRUE(index >= 0 && index < contact_count && contact_buffer[index].object == d) << k.what;
        else EXPECT_EQ(index, -1) << k.what;
    }
}

TEST_F(Radar, DedicatedServerListsWithoutFilter) {
    multiplayer_program = true;
    dedicated_server = 1;
    craft_record& c = board(17, fighter);
    // An empty mask would let nothing through if the filter ran, and the cloaked fighter would be
    // refused whatever the mask.
    c.radar_mask = 0;
    dynamic* ground = make(tank, {}, hostile);
    dynamic* cloaked = make(fighter);
    cloaked->cloak_state = 2;
    rebuild();
    EXPECT_TRUE(is_listed(ground));
    EXPECT_TRUE(is_listed(cloaked));
}

TEST_F(Radar, TacticalMapFiltersByItsOwnMask) {
    board(17, fighter);
    dynamic* ground = make(tank);
    view_mode = view_mode_tactical_map;
    // 0x400 is the mode bit that goes with ground targets, so the tank is admitted by the map's
    // filter without any change to the craft's own mode.
    tacops_filter = 0x63FD | 0x400;
    rebuild();
    EXPECT_TRUE(is_listed(ground));
}

// ---- building: caching, ranges, the locator, the full list ----

TEST_F(Radar, BuildsOncePerRegionUntilMarked) {
    // The build returns true when it made a list and false when the current one still holds.
    board(17, fighter);
    dynamic* a = make(fighter);
    EXPECT_TRUE(radar_build_contacts(&regions[sol]));
    EXPECT_TRUE(is_listed(a));
    EXPECT_FALSE(radar_build_contacts(&regions[sol]));
    // Adding an object marks the list (the world's hook); so does a mode.
    dynamic* b = make(fighter);
    // -1 marks the list as out of date, which keeps it distinct from 0, a list that was built and
    // is empty.
    EXPECT_EQ(contact_count, -1);
    EXPECT_TRUE(radar_build_contacts(&regions[sol]));
    EXPECT_TRUE(is_listed(b));
    craft_record_at(17)->set_radar_mode(1);
    EXPECT_EQ(contact_count, -1);
    craft_record_at(17)->set_radar_mode(2);
    radar_build_contacts(&regions[sol]);
    // The tactical map's region is used in place of the argument.
    tacops_region = &regions[vega];
    dynamic* far = make(fighter, {}, neutral, vega);
    EXPECT_TRUE(radar_build_contacts(&regions[sol]));
    EXPECT_EQ(contact_region, &regions[vega]);
    EXPECT_EQ(listed(), std::vector<object_core*>{far});
    // Switching regions must also reset the objects of the old list, or their indexes would point
    // into entries that now belong to others.
    EXPECT_EQ(int(a->contact_index), -1);
}

// The two tanks lie one unit either side of 5,000, the range on the ground with sensor setting 1.
// Setting 2 reaches at least 249,000.
TEST_F(Radar, RangeAppliesFromTheSecondBuildOfARegion) {
    craft_record& c = board(33, tank, surface, 1);
    c.sensor_state = 1;
    dynamic* near = make(tank, {0, 0, 4999}, neutral, surface);
    dynamic* far = make(tank, {0, 0, 5001}, neutral, surface);
    EXPECT_TRUE(radar_build_contacts(&regions[surface]));
    EXPECT_TRUE(is_listed(far));  // the first build of a region has no range
    // The same region is built again, and this time the range applies.
    rebuild(surface);
    EXPECT_TRUE(is_listed(near));
    EXPECT_FALSE(is_listed(far));
    c.sensor_state = 2;
    dynamic* farther = make(tank, {0, 0, 249000}, neutral, surface);
    rebuild(surface);
    EXPECT_TRUE(is_listed(far));
    EXPECT_TRUE(is_listed(farther));
    // No range in space.
    c.sensor_state = 1;
    board(17, fighter);
    dynamic* space_far = make(fighter, {0, 0, 900000});
    radar_build_contacts(&regions[sol]);
    // The second build is the one that matters: the first has no range anywhere, so it would prove
    // nothing about space.
    rebuild();
    EXPECT_TRUE(is_listed(space_far));
}

// A walker's range lies between 40,000 and 60,000 here and is not the 5,000 that limits a vehicle
// at setting 1.
TEST_F(Radar, OnFootRangeAndTheCheatSwitch) {
    craft_record& body = board(66, trooper, surface, 4);
    dynamic* near = make(trooper, {0, 0, 40000}, hostile, surface);
    dynamic* far = make(trooper, {0, 0, 60000}, hostile, surface);
    // This first build only uses up the one without a range, so that the rebuild below applies it.
    radar_build_contacts(&regions[surface]);
    rebuild(surface);
    EXPECT_TRUE(is_listed(near));
    EXPECT_FALSE(is_listed(far));
    // With the cheat switch the single-player program's walker uses the
    // vehicle rule: sensor setting 3 reaches 250000.
    radartest::cheat = true;
    body.sensor_state = 3;
    // 60,000 was out of reach on foot but is well inside 250,000.
    rebuild(surface);
    EXPECT_TRUE(is_listed(far));
}

TEST_F(Radar, SupportLocatorListsTheOwnCraftAtAnyDistanceInTheirColours) {
    // The qualified name is needed: the new variable is also called carrier and is already in
    // scope in its own initialiser, so the bare name would mean the variable itself.
    craft_record& carrier = board(0, RadarFixture::carrier, surface, 3);
    // The 0x7F0000 bits switch on the kinds of own craft that the locator shows; the rest is the
    // usual mask.
    carrier.radar_mask = 0x7F0000 | 0x63FD | 0x1C00;
    // The player's craft occupy fixed record slots, so each is set up in place and added to the
    // region by hand. All three get the class fighter, which shows that the colours expected below
    // follow from the slot and not from the class: slot 2 gives 11, 18 gives 14 and 34 gives 99.
    auto launch = [](int slot, vec3d at) {
        craft_record* r = craft_record_at(slot);
        r->flags = object_placed | object_is_dynamic;
        r->class_index = fighter;
        r->region = region_handle(surface);
        r->slot_state = slot_in_space;
        r->race = friendly;
        r->person_id = -1;
        r->set_position(at);
        regions[surface].add_dynamic(r, nullptr);
        return r;
    };
    // Far beyond every ground range in these tests, so only a locator without a range can list it.
    craft_record* f = launch(2, {0, 0, 900000});
    craft_record* s = launch(18, {0, 0, 10});
    craft_record* v = launch(34, {0, 0, 20});
    dynamic* crew = make(trooper, {0, 0, 30}, friendly, surface);
    // A crew number is what sets this person apart; the launched craft carry -1.
    crew->person_id = 12;
    dynamic* beacon = make(buoy, {0, 0, 40}, neutral, surface);
    dynamic* beacon_far = make(buoy, {0, 0, 800000}, neutral, surface);
    dynamic* other = make(tank, {0, 0, 50}, neutral, surface);
    radar_build_contacts(&regions[surface]);
    rebuild(surface);
    // Returns -1 for an object that is not listed, so one helper checks both presence and colour.
    auto colour = [](const object_core* o) {
        for (int i = 0; i < contact_count; ++i)
            if (contact_buffer[i].object == o) return int(contact_buffer[i].colour);
        return -1;
    };
    EXPECT_EQ(colour(&carrier), 9);
    EXPECT_EQ(colour(f), 11);
    EXPECT_EQ(colour(s), 14);
    EXPECT_EQ(colour(v), 99);
    EXPECT_EQ(colour(crew), 79);
    EXPECT_EQ(colour(beacon), 9);      // the walk's 0x2 objects, unforced
    EXPECT_EQ(colour(beacon_far), 9);  // the locator has no range
    // The neutral tank is near enough but is neither an own craft nor a 0x2 object, so the locator
    // leaves it out.
    EXPECT_EQ(colour(other), -1);
    // Mask bits choose the kinds.
    carrier.radar_mask &= ~0x20000;
    rebuild(surface);
    EXPECT_EQ(colour(f), -1);
    EXPECT_EQ(colour(s), 14);
}

TEST_F(Radar, AFullListStopsTheBuild) {
    board(17, fighter);
    std::vector<dynamic*> made;
    // One object more than the list can hold, so the last one made cannot fit, whatever else the
    // region contains.
    for (int i = 0; i < contact_capacity + 1; ++i) made.push_back(make(fighter, {0, 0, 100.0 + i}));
    // False has a second meaning here: the list was built but ran out of room. The entries already
    // in it remain valid, as the checks below show.
    EXPECT_FALSE(radar_build_contacts(&regions[sol]));
    EXPECT_EQ(contact_count, contact_capacity);
    EXPECT_EQ(int(made.back()->contact_index), -1);
    const int index = made.front()->contact_index;
    ASSERT_GE(index, 0);
    EXPECT_EQ(contact_buffer[index].object, made.front());
    const obj_transform identity;
    // Adding directly must respect the limit too. The object call reports false and the contact
    // call gives -1 instead of an index.
    EXPECT_FALSE(radar_add_object(made.back(), &regions[sol], identity, true));
    EXPECT_EQ(radar_add_contact(made.back(), &regions[sol], identity, true), -1);
}

TEST_F(Radar, ContactIndexRecoloursAListedObject) {
    craft_record& c = board(0, carrier);
    dynamic* d = make(fighter, {}, hostile);
    rebuild();
    const int i = d->contact_index;
    ASSERT_GE(i, 0);
    ASSERT_EQ(contact_buffer[i].colour, 79);
    c.tow_target = head_handle(d);
    // Called through the hook the object code uses, so this also shows that the hook leads to the
    // recolouring. No rebuild is needed; the entry changes in place from 79 to 11.
    damage_import.radar_contact_refresh(d);  // the object code's hook
    EXPECT_EQ(contact_buffer[i].colour, 11);
    dynamic* unlisted = make(fighter, {}, hostile);
    unlisted->contact_index = i;  // a stale index must not recolour another entry
    c.tow_target = head_handle(unlisted);
    radar_contact_index(unlisted);
    EXPECT_EQ(contact_buffer[i].colour, 11);
}

TEST_F(Radar, ARegionChangeDropsATargetElsewhere) {
    craft_record& c = board(17, fighter);
    dynamic* d = make(fighter);
    radar_build_contacts(&regions[sol]);
    target(c, d);
    // The target stays behind in sol, so building the list for vega has to clear it.
    radar_build_contacts(&regions[vega]);
    EXPECT_EQ(target_of(c), nullptr);
}

// ---- cycling ----

class Cycle : public RadarFixture {
protected:
    void SetUp() override {
        RadarFixture::SetUp();
        // Vega has no located statics: the list is the player and these.
        craft = &board(17, fighter, vega);
        a = make(fighter, {0, 0, 100}, neutral, vega);
        b = make(freighter, {0, 0, 200}, neutral, vega);
        nav = make(buoy, {0, 0, 300}, neutral, vega);
        d = make(freighter, {0, 0, 400}, neutral, vega);
        rebuild(vega);
    }

public:
    // Public, because the case table forms pointers such as &Cycle::a, and a test class derived
    // from Cycle may not do that with protected members.
    craft_record* craft = nullptr;
    dynamic *a = nullptr, *b = nullptr, *nav = nullptr, *d = nullptr;
};

TEST_F(Cycle, ModesWrapAndFollowTheActiveDisplay) {
    // Mode 2 steps forward, 1 back, 3 back to a contact of another class, and 0 keeps the present
    // target. The active display limits what may be chosen: 0 passes over the 0x2 objects, 1 takes
    // only those, and 2 takes both.
    struct Case {
        int display;
        dynamic* Cycle::*from;  // null member: no target
        int mode;
        dynamic* Cycle::*to;
    };
    // For example, mode 3 from d goes back past nav, which display 0 does not offer, and past b, a
    // freighter like d, and stops at a.
    const Case cases[] = {
        {0, nullptr, 2, &Cycle::a},    // forward without a target: the first
        {0, &Cycle::a, 2, &Cycle::b},  //
        {0, &Cycle::b, 2, &Cycle::d},  // the navigation object is skipped
        {0, &Cycle::d, 2, &Cycle::a},  // wraps to the first
        {0, nullptr, 1, &Cycle::d},    // back without a target: the last
        {0, &Cycle::d, 1, &Cycle::b},
        {0, &Cycle::a, 1, &Cycle::d},  // wraps to the last
        {0, &Cycle::d, 3, &Cycle::a},  // back to another class: over b
        {0, &Cycle::a, 3, &Cycle::d},  // nothing before: as mode 1
        {0, &Cycle::b, 0, &Cycle::b},  // kept while listed
        {1, nullptr, 2, &Cycle::nav},  // the navigation display: only 0x2 objects
        {1, &Cycle::nav, 2, &Cycle::nav},
        {2, &Cycle::b, 2, &Cycle::nav},  // visual data: every contact
    };
    for (const Case& k : cases) {
        active_display(*craft) = uint8_t(k.display);
        // A null member pointer stands for no target and becomes an empty handle.
        craft->craft_target = k.from ? head_handle(this->*k.from) : platform::handle32{};
        radar_cycle_target(k.mode);
        EXPECT_EQ(target_of(*craft), this->*k.to) << "display " << k.display << " mode " << k.mode;
        // Mode 0 chooses nothing new, so nothing is claimed about the view target then.
        if (k.mode != 0) {
            EXPECT_EQ(dynamic_resolve(view_target), this->*k.to);
        }
    }
}

TEST_F(Cycle, NoEligibleContactClearsAnUnlockedTarget) {
    active_display(*craft) = 1;
    nav->life = life_deactivated;  // not listed any more
    // Writing the life field directly does not mark the list, so it is marked by hand; otherwise
    // nav would remain in the old one.
    contact_list_invalidate();
    craft->craft_target = head_handle(a);
    radar_cycle_target(2);
    EXPECT_EQ(target_of(*craft), nullptr);
    craft->craft_target = head_handle(a);
    // With the target locked, the same call that cleared it above must leave it alone.
    craft->keep_target = 1;
    radar_cycle_target(2);
    EXPECT_EQ(target_of(*craft), a);
    // A target no longer listed: mode 0 chooses nothing.
    craft->keep_target = 0;
    // A tank is not listed in space mode, so the target exists in the region but has no contact,
    // and mode 0 drops it.
    dynamic* gone = make(tank, {}, neutral, vega);
    craft->craft_target = head_handle(gone);
    radar_cycle_target(0);
    EXPECT_EQ(target_of(*craft), nullptr);
}

TEST_F(Cycle, TacticalMapLeavesTheViewTargetAndStarsRebuild) {
    view_mode = view_mode_tactical_map;
    // The map gets the craft's own mask, so the same contacts are listed and a is still the first.
    tacops_filter = craft->radar_mask;
    // Emptied first, so that any write to the view target would show.
    view_target = {};
    stars_ready = 1;
    radar_cycle_target(2);
    EXPECT_EQ(target_of(*craft), a);
    EXPECT_EQ(dynamic_resolve(view_target), nullptr);
    // The flag was set before the call; finding it cleared means the stars will be prepared again.
    EXPECT_EQ(stars_ready, 0);
}

// ---- ahead, nearest, interactive ----

TEST_F(Radar, AheadTargetTakesTheContactNearestTheNose) {
    craft_record& c = board(17, fighter);
    dynamic* off = make(fighter, {100, 0, 100});     // 45 degrees right
    dynamic* ahead = make(fighter, {10, 0, 1000});   // almost on the nose
    dynamic* twin = make(fighter, {20, 0, 2000});    // the same angle, later
    dynamic* behind = make(fighter, {0, 0, -50});
    (void)off;
    (void)behind;
    // No rebuild comes first: adding the objects marked the list, and the call brings it up to
    // date itself.
    radar_get_ahead_target();
    EXPECT_EQ(target_of(c), ahead);
    EXPECT_NE(target_of(c), twin);
    EXPECT_EQ(dynamic_resolve(view_target), ahead);
}

TEST_F(Radar, AheadTargetKeepsTheOldTargetWhenAllAreBehind) {
    craft_record& c = board(17, fighter);
    // A tank is not a contact in space mode, so it can only remain the target by being left alone.
    dynamic* old = make(tank);
    make(fighter, {0, 0, -100});
    // A score of 0 does not qualify; a contact has to be at least slightly in front.
    make(fighter, {100, 0, 0});  // at right angles: score 0
    target(c, old);
    radar_get_ahead_target();
    EXPECT_EQ(target_of(c), old);
}

TEST_F(Radar, AheadTargetOfAGroundVehicleLocksSlotZero) {
    craft_record& c = board(33, tank, surface, 1);
    dynamic* d = make(tank, {0, 0, 100}, neutral, surface);
    radar_get_ahead_target();
    EXPECT_EQ(target_of(c), d);
    // On the ground the choice goes beyond the craft's target: slot 0 also receives the handle,
    // with state 1.
    EXPECT_EQ(int(c.targets()[0].state), 1);
    EXPECT_EQ(c.targets()[0].target, head_handle(d));
}

TEST_F(Radar, NearestTargetFlags) {
    craft_record& c = board(17, fighter);
    // The skill field is borrowed as a marker, so the test decides which craft counts as engaging
    // the player.
    hud_object_fields.engaging_player = [](const dynamic& d) { return d.skill == 1; };
    dynamic* far_attacker = make(fighter, {0, 0, 3000}, hostile);
    dynamic* engaging = make(fighter, {0, 0, 2000}, hostile);
    dynamic* attacker = make(fighter, {0, 0, 1000}, hostile);
    dynamic* idle = make(fighter, {0, 0, 500}, hostile);
    dynamic* civil = make(freighter, {0, 0, 100}, hostile);
    dynamic* their_missile = make(missile, {0, 0, 1500}, hostile);
    dynamic* our_missile = make(missile, {0, 0, 2500}, friendly);
    dynamic* friend_near = make(fighter, {0, 0, 50}, friendly);
    (void)friend_near;
    // These four aim at the player; idle, civil and the friend do not, although they are nearer
    // than most.
    for (dynamic* d : {far_attacker, engaging, attacker, their_missile}) d->target = head_handle(&c);
    engaging->skill = 1;
    our_missile->home = head_handle(&c);
    rebuild();
    struct Case {
        int flags;
        dynamic* expected;
    };
    // Each answer passes over something nearer. 0x22 takes the engaging craft at 2,000 over the
    // attacker at 1,000, 0x2 takes that attacker over idle at 500, and 0x40 takes idle over civil
    // at 100. Even with no flags, the friend at 50 is passed over for civil.
    const Case cases[] = {
        {0x22, engaging},        // the nearest hostile engaging the player
        {0x2, attacker},         // the nearest hostile targeting the player
        {0x0, civil},            // the nearest hostile
        {0x40, idle},            // ... that is not civil
        {0x12, their_missile},   // hostile missiles at the player
        {0x10, their_missile},   //
        {0x8, our_missile},      // the player's own
    };
    for (const Case& k : cases) {
        c.craft_target = {};
        EXPECT_TRUE(radar_target_nearest(k.flags)) << std::hex << k.flags;
        EXPECT_EQ(target_of(c), k.expected) << std::hex << k.flags;
    }
    // Measured from the current target: the hostile nearest the idle one
    // that targets it.
    c.craft_target = {};
    // Flag 0x1 measures from the current target, so without one the search fails and chooses
    // nothing.
    EXPECT_FALSE(radar_target_nearest(0x1));
    EXPECT_EQ(target_of(c), nullptr);
    target(c, idle);
    far_attacker->target = head_handle(idle);
    // 0x3 joins both rules: distance and aim now refer to idle, and only far_attacker targets it.
    EXPECT_TRUE(radar_target_nearest(0x3));
    EXPECT_EQ(target_of(c), far_attacker);
    // Nothing qualifies: false, target unchanged.
    hud_object_fields.engaging_player = nullptr;
    target(c, idle);
    EXPECT_FALSE(radar_target_nearest(0x22));
    EXPECT_EQ(target_of(c), idle);
}

TEST_F(Radar, NearestTieKeepsTheEarlierEntryAndSkipsTheDead) {
    craft_record& c = board(17, fighter);
    // Distances are compared as whole numbers with the fraction cut off: 1000.2 and 1000.7 both
    // become 1000, so they tie and the earlier entry is kept.
    dynamic* first = make(fighter, {0, 0, 1000.2}, hostile);
    dynamic* second = make(fighter, {0, 0, 1000.7}, hostile);  // the same whole distance
    // By far the nearest hostile at 10, so it would win if derelicts were not passed over.
    dynamic* derelict = make(fighter, {0, 0, 10}, hostile);
    derelict->derelict = 1;
    rebuild();
    EXPECT_TRUE(radar_target_nearest(0));
    EXPECT_EQ(target_of(c), first);
    (void)second;
}

TEST_F(Radar, InteractiveAheadFindsWhatCanBeUsedWithinReach) {
    craft_record& body = board(66, trooper);
    body.radius = 1;
    // The address returned is the object's own and leads to no real AssetClass; it serves only as
    // an answer that is not null.
    hud_object_fields.fleet_asset_class = [](const dynamic& d) {
        return d.skill == 1 ? reinterpret_cast<const AssetClass*>(&d) : nullptr;
    };
    dynamic* joinable = make(freighter, {0, 0, 60});
    joinable->radius = 5;
    joinable->skill = 1;
    // In space a person reaches 50 beyond both radii: 60 - 6 = 54 is out.
    EXPECT_EQ(radar_target_interactive_ahead(), 0);
    EXPECT_EQ(target_of(body), nullptr);
    // 50 less the two radii, 1 and 5, leaves 44, which is within the reach of 50.
    joinable->set_position({0, 0, 50});
    EXPECT_EQ(radar_target_interactive_ahead(), 1);
    EXPECT_EQ(target_of(body), joinable);
    // Nothing behind is chosen.
    body.craft_target = {};
    joinable->set_position({0, 0, -20});
    EXPECT_EQ(radar_target_interactive_ahead(), 0);
    EXPECT_EQ(target_of(body), nullptr);

    // A person nearer the nose than the jump pad beside him, and a ship's
    // hull farther on straight ahead: neither is usable, so the pad is what
    // the key takes.
    djp_class = buoy;
    make(trooper, {0, 0, 20})->radius = 1;
    make(carrier, {0, 0, 400})->radius = 300;
    // The pad is about 17 degrees off the nose and 20.9 away, or 17.9 after the radii of 1 and 2,
    // so it is within reach though not nearest the nose.
    dynamic* pad = make(buoy, {0, 6, 20});
    pad->radius = 2;
    // The result tells what kind of thing was found: 3 for the pad, where the joinable ship gave 1
    // and nothing gives 0.
    EXPECT_EQ(radar_target_interactive_ahead(), 3);
    EXPECT_EQ(target_of(body), pad);
    // The class number is a global, so it is put back to keep buoys in other tests from counting
    // as pads.
    djp_class = -1;
}

}  // namespace
