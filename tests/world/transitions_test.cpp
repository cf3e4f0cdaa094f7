// The player's transition sequences: the camera of each mode frame by frame;
// planetfall from orbit through modes 5, 6 and 7 into the surface region and
// the climb back in mode 1; the loss of a fighter and of the carrier; a
// sequence whose view target goes ends in the next frame; the descent onto a
// planet only within its band.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "tests/world/world_fixture.h"
#include "world/craft_docking.h"
#include "world/losses.h"
#include "world/restart.h"
#include "world/transit.h"
#include "world/transitions.h"
#include "world/world_services.h"

namespace {

// EXPECT_EQ takes its arguments by reference, so a record field goes through here to reach it as
// an int copy, which also prints as a number when the field is a narrow type.
int V(int v) { return v; }

// The hooks that SetUp installs are lambdas without captures, so whatever they read or record has
// to live at namespace scope. SetUp or TearDown resets these globals so that no test sees
// another's calls.
dynamic* seq_test_player = nullptr;
std::vector<std::string> seq_test_calls;

// Storage for the view. SetUp points transition_view at these fields, so the sequences write here
// and a test reads the camera back without a real view. The initial values are the ones each test
// starts from, since SetUp assigns a fresh object.
struct seq_test_camera {
    platform::handle32 target;
    int mode = 0, submode = 1, follow = 0;
    uint32_t angles[3] = {};
    float distance = 2.0f;
    vec3d point;
};
seq_test_camera seq_camera;

// Builds a world of one planet in space and the surface region below it, then lets a test start a
// sequence on a craft from fly() and step it with transit_update. Results are read from three
// places: the craft record, seq_camera and the log of hook calls in seq_test_calls.
class Transitions : public qvtest::WorldFixture {
protected:
    // The values are both the region indices and the positions in the list written to connect.dat,
    // so the last one is the number of regions.
    enum : int { sol, terra_surface, nul, transitions_region_total };
    // The fighter takes the first class index after those of the base fixture, and objdef_table is
    // resized to make room for it.
    enum : int { fighter_class = class_total, transitions_class_total };
    static constexpr double planet_x = -3000000;
    static constexpr float planet_radius = 1000;

    void SetUp() override {
        WorldFixture::SetUp();
        connect_free();
        std::vector<connect_region_desc> list(transitions_region_total);
        list[sol].names = {"Sol", "", "", "", ""};
        list[terra_surface].names = {"Terra", "", "", "", ""};
        list[terra_surface].surface_kind = 3;
        // The parent link is what the climb follows: the surface leads up to sol, while sol itself
        // is given no parent, which TheClimbNeedsTheSpaceAbove relies on.
        list[terra_surface].parent = sol;
        list[nul].names = {"nulspace", "", "", "", ""};
        connect_location_desc terra;
        terra.id = 1000;
        terra.kind = 1;
        terra.name = "Terra";
        // The link in the other direction, from the planet's location down to the region where
        // planetfall puts the craft.
        terra.links = {terra_surface};
        // Only x is written, as the raw eight bytes of the double at the front of the position.
        // That is why planet_x is declared double and not float.
        std::memcpy(terra.position.data(), &planet_x, sizeof planet_x);
        list[sol].locations = {terra};
        list[sol].location_base = 1000;  // the planet's object stands for location 0
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        objdef_table.resize(transitions_class_total);
        objdef_table[fighter_class].class_type = 19;
        // The three figures differ so that a test can tell which one was used: 300 is the cruise
        // speed after landing, 900 the one after the climb, and 2000 the height at which the craft
        // enters the surface region.
        objdef_table[fighter_class].max_speed = 900;
        objdef_table[fighter_class].cruise_speed = 300;
        objdef_table[fighter_class].height_high = 2000;
        objdef_count = transitions_class_total;
        for (int r : {sol, terra_surface}) load(r);
        planet = new object_core;
        planet->region = region_handle(sol);
        planet->position = planet->transform.origin = vec3d(planet_x, 0, 0);
        planet->radius = planet_radius;
        // The class index matches the location: 1000 less the location base of 1000 gives location
        // 0.
        planet->class_index = 1000;
        planet->life = life_active;
        // The location must also lead back to the object, as the tests hand this location to the
        // craft and expect the planet as its orbit centre.
        region_locations(regions[sol])[0].static_object = head_handle(planet);
        group_add_static(*group_from_handle(regions[sol].group), planet);

        restart_import = {};
        restart_import.player_craft = [] { return seq_test_player; };
        restart_import.set_player_craft = [](dynamic* craft) { seq_test_player = craft; };
        restart_import.radio_messages_free_all = [] { seq_test_calls.push_back("radio dropped"); };
        seq_test_calls.clear();
        seq_camera = {};
        transition_view = {};
        transition_view.view_target = &seq_camera.target;
        transition_view.view_mode = &seq_camera.mode;
        transition_view.submode = &seq_camera.submode;
        transition_view.follow = &seq_camera.follow;
        for (int i = 0; i < 3; ++i) transition_view.angles[i] = &seq_camera.angles[i];
        transition_view.distance = &seq_camera.distance;
        transition_view.static_point = &seq_camera.point;
        // Does the part of the preset that the sequences depend on: it aims the camera at the
        // player's craft, without which a sequence would end in its next frame, and takes over the
        // distance. The preset and key are logged as "preset 3 1".
        transition_view.external_view_preset = [](int preset, int key, float distance) {
            seq_test_calls.push_back("preset " + std::to_string(preset) + " " + std::to_string(key));
            seq_camera.target = head_handle(seq_test_player);
            seq_camera.distance = distance;
        };
        // damage_import is shared with the other tests, so its hook is kept here and put back in
        // TearDown.
        saved_fc_destroyed = damage_import.fc_destroyed;
        damage_import.fc_destroyed = [](int f) { seq_test_calls.push_back("fc_destroyed " + std::to_string(f)); };
        factory_import.pilot_radio_message = [](int slot, const char* text) {
            seq_test_calls.push_back("pilot " + std::to_string(slot) + " " + text);
            return true;
        };
        transit_mode = 0;
        transit_countdown = 0;
    }
    // The sequence is stopped and the hooks are taken out before the base class takes the world
    // down, so nothing there can call back into this test's camera or player pointer.
    void TearDown() override {
        transit_mode = 0;
        transit_countdown = 0;
        transition_view = {};
        restart_import = {};
        damage_import.fc_destroyed = saved_fc_destroyed;
        factory_import.pilot_radio_message = nullptr;
        seq_test_player = nullptr;
        WorldFixture::TearDown();
    }

    // A craft record in `r` at `at`, the player's craft.
    craft_record& fly(int slot, int r, const vec3d& at) {
        craft_record& c = craft_records[slot];
        c.class_index = int16_t(fighter_class);
        c.objdef = c.core_def = objdef_handle(fighter_class);
        c.flags = object_placed | object_is_dynamic;
        c.radius = 10;
        c.life = life_active;
        c.slot_state = slot_in_space;
        c.region = region_handle(r);
        regions[r].add_dynamic(&c, nullptr);
        // The craft faces along +x, which for a craft placed at planet_x + 200000 is directly away
        // from the planet.
        c.place_facing(at, vec3d_add(at, vec3d{1, 0, 0}));
        // The craft flown last is the player's, so a test with two craft has to fly the player's
        // one second.
        seq_test_player = &c;
        return c;
    }
    // Follows the region's chain by handle until one no longer resolves, so an empty region gives
    // false.
    static bool listed(int r, const dynamic* d) {
        for (dynamic* o = dynamic_resolve(regions[r].objects); o; o = dynamic_resolve(o->next))
            if (o == d) return true;
        return false;
    }
    // Frames of 100 ms until the sequence ends: the modes in the order they
    // ran, each with the frames it lasted.
    static std::vector<std::pair<int, int>> run_frames() {
        // The mode is noted before the update, so the frame in which a mode ends still counts for
        // it: 6000 ms at 100 ms a frame is 60. The limit of 1000 frames keeps a sequence that
        // never ends from hanging the test.
        std::vector<std::pair<int, int>> ran;
        for (int frame = 0; frame < 1000 && transit_mode != 0; ++frame) {
            if (ran.empty() || ran.back().first != transit_mode) ran.push_back({transit_mode, 0});
            ++ran.back().second;
            transit_update(100);
        }
        return ran;
    }
    // Looks for the exact text anywhere in the log. It says nothing about the order of the calls
    // or how often one was made.
    static bool called(const std::string& what) {
        for (const std::string& c : seq_test_calls)
            if (c == what) return true;
        return false;
    }

    object_core* planet = nullptr;
    void (*saved_fc_destroyed)(int) = nullptr;
};

TEST_F(Transitions, EachModeMovesTheCameraAsItCountsDown) {
    craft_record& craft = fly(1, sol, {planet_x + 200000, 0, 0});
    set_planet_location(craft, &region_locations(regions[sol])[0]);
    // Each row is one call of transit_update. Modes 5 and 6 run with a frame of 0 ms, which shows
    // that their camera follows from the time left alone. With 6000 ms left the approach distance
    // is 51000 + 6000 * 40 = 291000, and with 3000 ms left it is 171000. An orbiting camera moves
    // by frame length instead: 100 ms takes 0x012C0000 off angle 0 and a third of that,
    // 0x00640000, off angle 1.
    struct row {
        int mode;
        int32_t countdown, frame;
        uint32_t angle0, angle1;
        float distance;
        int submode;
        int32_t orbit;  // the approach distance, -1 unchanged
    } rows[] = {
        // The approach closes in and swings round.
        {5, 6000, 0, 0x51000000, 0xDEAAAAAB, 3.4f, 1, 291000},
        {5, 3000, 0, 0x49000000, 0xDB555556, 1.9f, 1, 171000},
        // The descent turns once below 3 s.
        {6, 3500, 0, 0x10000000, 0x20000000, 2.0f, 1, -1},
        {6, 1500, 0, 0x3D000000, 0xF88320FF, 1.0f, 1, -1},
        // A lost craft: the camera backs away, and orbits in the last 6 s.
        {3, 7000, 100, 0x10000000, 0x20000000, 2.25f, 1, -1},
        {3, 5000, 100, 0x0ED40000, 0x1F9C0000, 2.25f, 1, -1},
        // The lost carrier orbits from the start.
        {4, 7900, 100, 0x0ED40000, 0x1F9C0000, 2.0f, 1, -1},
        // The station launch holds still in its last 5 s.
        {2, 6000, 100, 0x10000000, 0x20000000, 2.0f, 1, -1},
        {2, 4000, 100, 0, 0, 2.0f, 3, -1},
    };
    // The rows share one craft and one camera, so all that a mode may change is set again first.
    // The target matters most, because a sequence without one ends at once.
    for (const row& r : rows) {
        seq_camera.target = head_handle(&craft);
        seq_camera.angles[0] = 0x10000000;
        seq_camera.angles[1] = 0x20000000;
        seq_camera.submode = 1;
        seq_camera.distance = 2.0f;
        transit_zoom_step = 0.25f;
        // No approach gives a negative distance, so a -1 that is still there afterwards shows that
        // the mode left the field alone.
        craft.orbit_radius = -1;
        transit_mode = r.mode;
        transit_countdown = r.countdown;
        transit_update(r.frame);
        EXPECT_EQ(seq_camera.angles[0], r.angle0) << r.mode << " " << r.countdown;
        EXPECT_EQ(seq_camera.angles[1], r.angle1) << r.mode << " " << r.countdown;
        EXPECT_FLOAT_EQ(seq_camera.distance, r.distance) << r.mode << " " << r.countdown;
        EXPECT_EQ(seq_camera.submode, r.submode) << r.mode << " " << r.countdown;
        EXPECT_EQ(V(craft.orbit_radius), r.orbit) << r.mode << " " << r.countdown;
        EXPECT_EQ(transit_countdown, r.countdown - r.frame);
    }
}

TEST_F(Transitions, PlanetfallLandsOnTheSurfaceAndTheClimbReturnsToOrbit) {
    craft_record& craft = fly(1, sol, {planet_x + 200000, 0, 0});
    set_planet_location(craft, &region_locations(regions[sol])[0]);
    transit_autopilot_to(planet->position);
    EXPECT_EQ(transit_mode, 5);
    EXPECT_EQ(seq_camera.mode, 31);
    EXPECT_EQ(seq_camera.target, head_handle(&craft));
    EXPECT_EQ(craft.orbit_centre, head_handle(planet));
    // 51000 is 50000 beyond the planet's radius of 1000, the same distance at which the approach
    // ends when its countdown reaches 0.
    EXPECT_EQ(V(craft.orbit_radius), 51000);
    EXPECT_NEAR(craft.transit_position.x, planet_x + 51000, 0.1);  // the start point on the craft's side
    EXPECT_FLOAT_EQ(craft.speed, 50.0f);
    EXPECT_EQ(craft.order_bits & 1, 1);

    const std::vector<std::pair<int, int>> ran = run_frames();
    // The three modes follow each other without an idle frame between them, since run_frames would
    // stop at the first mode of 0. Together they last 115 frames, or 11.5 s.
    const std::vector<std::pair<int, int>> expected = {{5, 60}, {6, 40}, {7, 15}};
    EXPECT_EQ(ran, expected);
    EXPECT_TRUE(listed(terra_surface, &craft));
    // Checked along with the surface list because the craft has to move between regions; it must
    // not stay linked in the one it left.
    EXPECT_FALSE(listed(sol, &craft));
    EXPECT_TRUE(called("pilot 1 PILOT_PLANETFALL"));
    EXPECT_EQ(V(craft.current_speed), 250);
    EXPECT_EQ(craft.order_bits & 3, 3);  // left to the landing that follows
    EXPECT_FLOAT_EQ(craft.cruise_altitude, -1.0f);
    EXPECT_FLOAT_EQ(craft.cruise_speed, 300.0f);
    // Over the ground's origin at the class's entry altitude, and the exit
    // beside the planet on the side it came down.
    EXPECT_NEAR(craft.position.z, 2000, 1e-3);
    EXPECT_NEAR(craft.transit_position_3.x, planet_x + 151000, 0.1);
    // The common ending: back in the fighter's cockpit.
    EXPECT_EQ(seq_camera.mode, 6);
    EXPECT_FALSE(seq_camera.target);
    EXPECT_EQ(seq_camera.follow, 0);
    EXPECT_EQ(craft.state_bits & 0x10, 0);  // the model emitter stopped

    // Up again: out of the surface above the planet, towards the exit point.
    transit_return_to_space();
    EXPECT_EQ(transit_mode, 1);
    EXPECT_TRUE(listed(sol, &craft));
    EXPECT_NEAR(craft.position.y, 51000, 1e-3);
    EXPECT_NEAR(craft.velocity.y, 500, 1e-3);
    EXPECT_EQ(seq_camera.submode, 3);
    // The camera waits at a fixed point 2500 above the craft and 40 to the side, so the craft
    // climbs towards it.
    EXPECT_NEAR(seq_camera.point.y, 51000 + 2500, 1e-3);
    EXPECT_NEAR(seq_camera.point.x, planet_x - 40, 1e-3);
    const std::vector<std::pair<int, int>> climbed = run_frames();
    const std::vector<std::pair<int, int>> one = {{1, 70}};
    EXPECT_EQ(climbed, one);
    // Only transit_update runs here, and a speed of 500 for 7 s would cover just 3500. The 25000
    // from 51000 to 76000 therefore comes from the ending, which places the craft.
    EXPECT_NEAR(craft.position.y, 76000, 1e-3);  // put at the exit point
    EXPECT_EQ(craft.order_bits & 3, 0);
    EXPECT_EQ(V(craft.autopilot), 0);
    // Back in space the cruise speed is the class's top speed of 900, no longer the 300 set for
    // the surface.
    EXPECT_FLOAT_EQ(craft.cruise_speed, 900.0f);
    EXPECT_EQ(seq_camera.mode, 6);
}

TEST_F(Transitions, TheClimbNeedsTheSpaceAbove) {
    craft_record& craft = fly(1, sol, {0, 0, 0});  // already in space: no parent region
    transit_return_to_space();
    EXPECT_EQ(transit_mode, 0);
    EXPECT_TRUE(listed(sol, &craft));
}

TEST_F(Transitions, ALostFighterIsWatchedThenGone) {
    craft_record& craft = fly(3, sol, {0, 0, 0});
    // Starts at a value that neither the preset nor the halving gives, so the 1.0 below can only
    // come from the loss.
    seq_camera.distance = 4.0f;
    carrier_lost(&craft);
    EXPECT_EQ(transit_mode, 3);
    EXPECT_EQ(V(craft.slot_state), slot_lost);
    EXPECT_TRUE(called("preset 3 1"));
    EXPECT_FLOAT_EQ(seq_camera.distance, 1.0f);  // the preset's 2, halved
    EXPECT_FLOAT_EQ(transit_zoom_step, 0.25f);
    carrier_lost(&craft);  // a second loss starts nothing new
    EXPECT_EQ(transit_countdown, 8000);
    const std::vector<std::pair<int, int>> ran = run_frames();
    const std::vector<std::pair<int, int>> expected = {{3, 80}};
    EXPECT_EQ(ran, expected);
    // The step is added in every frame, the last included: 1 + 80 * 0.25 = 21.
    EXPECT_FLOAT_EQ(seq_camera.distance, 1.0f + 80 * 0.25f);
    // The number passed on is one less than the craft's slot: slot 3 is reported as 2.
    EXPECT_TRUE(called("fc_destroyed 2"));
    EXPECT_TRUE(called("radio dropped"));
    EXPECT_EQ(V(craft.slot_state), slot_aboard);
}

TEST_F(Transitions, TheCarriersLossPutsThePlayerBackOnItAndTheGamerLosesIt) {
    GAMER_CLASS& g = make_gamer();
    craft_record& carrier = fly(0, sol, {0, 0, 0});
    // Flown after the carrier, so it replaces the carrier as the player's craft and the switch
    // back by carrier_destroyed can be seen.
    fly(1, sol, {500, 0, 0});  // the player flies a fighter
    carrier_destroyed();
    EXPECT_EQ(seq_test_player, &carrier);
    EXPECT_EQ(transit_mode, 4);
    EXPECT_TRUE(called("preset 7 1"));
    EXPECT_EQ(V(carrier.slot_state), slot_lost);
    const std::vector<std::pair<int, int>> ran = run_frames();
    const std::vector<std::pair<int, int>> expected = {{4, 80}};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(V(carrier.slot_state), slot_aboard);
    EXPECT_EQ(V(g.carrier_status), 3);
    EXPECT_TRUE(called("radio dropped"));
}

TEST_F(Transitions, ASequenceWhoseViewTargetGoesEndsInTheNextFrame) {
    craft_record& craft = fly(1, terra_surface, {0, 0, 100});
    // The craft starts on the surface without a planetfall, so the planet it climbs away from has
    // to be given to it here.
    set_planet_location(craft, &region_locations(regions[sol])[0]);
    transit_return_to_space();
    ASSERT_EQ(transit_mode, 1);
    transit_update(100);
    // A first frame with the target in place shows that the sequence was running normally, so the
    // end below is due to the missing target.
    EXPECT_EQ(transit_mode, 1);
    seq_camera.target = {};
    transit_update(100);
    EXPECT_EQ(transit_mode, 0);
    // The countdown is dropped at once, with most of the climb's 7 s still to run, and the common
    // ending still puts the view back to mode 6.
    EXPECT_EQ(transit_countdown, 0);
    EXPECT_EQ(seq_camera.mode, 6);
}

TEST_F(Transitions, TheDescentOnlyWithinItsBandAndALeavingCraftVanishes) {
    struct row {
        int32_t beyond;  // the distance beyond both radii
        int order;
        bool down;
        bool surface;
    } rows[] = {{45000, 0, false, false}, {44999, 0, true, true}, {0, 26, true, false}};
    for (const row& r : rows) {
        craft_record& craft = fly(1, sol, {planet_x + 60000, 0, 0});
        craft.order = uint8_t(r.order);
        // The distance passed in includes both radii, 10 + 1000, so 46010 is refused and 46009
        // accepted. The craft itself stays 60000 from the planet in every row: the argument
        // decides, not the position. With order 26 the answer is still yes, but the craft is not
        // put on the surface.
        const int down = enter_planet(craft, planet, r.beyond + int32_t(craft.radius + planet->radius), nullptr);
        EXPECT_EQ(down != 0, r.down) << r.beyond;
        EXPECT_EQ(listed(terra_surface, &craft), r.surface) << r.beyond;
        // Each row flies the same record again, and fly() links it into sol, so it must first
        // leave whichever list the last row left it in.
        if (listed(sol, &craft)) regions[sol].remove_dynamic(&craft, false);
        if (listed(terra_surface, &craft)) regions[terra_surface].remove_dynamic(&craft, false);
        // fly() sets the life again but does not touch the order, so the 26 of the last row would
        // otherwise stay in the shared record.
        craft.order = 0;
        craft.life = life_active;
    }
}

}  // namespace
