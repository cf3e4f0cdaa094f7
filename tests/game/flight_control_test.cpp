// Flight control over a fixture carrier, fighter, shuttle and ground vehicle
// with scripted keys: the hover switch, the decay of the demands, the roll and
// yaw option, the thrust latch, a carrier without engine power, ground
// steering, speed matching across regions, automatic braking, the gun aim, a
// disabled craft, the alternative rate smoothing and the fire keys' launch
// requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "hud/hud.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

enum : int { carrier_class, fighter_class, shuttle_class, vehicle_class, class_total };
enum : int { key_q = 16, key_w = 17, key_e = 18, key_s = 31, key_lshift = 42, num4 = 75, num0 = 82 };

dynamic* flown = nullptr;

class Flight : public ::testing::Test {
protected:
    void SetUp() override {
        config.build();
        objdef_table.assign(class_total, objdef{});
        objdef& carrier = objdef_table[carrier_class];
        carrier.max_speed = 1000;
        carrier.thrust_gain = 0.5f;
        carrier.class_flags = 0x8;
        carrier.yaw_rate = carrier.pitch_rate = carrier.roll_rate = 10;
        objdef& fighter = objdef_table[fighter_class];
        fighter.max_speed = 2000;
        fighter.thrust_gain = 0.8f;
        fighter.class_flags = 0x8;
        fighter.yaw_rate = 60;
        fighter.pitch_rate = 90;
        fighter.roll_rate = 120;
        objdef_table[shuttle_class] = fighter;
        objdef_table[shuttle_class].class_flags = 0;
        objdef& vehicle = objdef_table[vehicle_class];
        vehicle.max_speed = 100;
        vehicle.thrust_gain = 0.5f;
        vehicle.class_flags = 0x20;
        vehicle.yaw_rate = 30;
        objdef_count = class_total;

        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        give_class(0, carrier_class);
        give_class(1, fighter_class);
        give_class(17, shuttle_class);
        give_class(33, vehicle_class);

        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        gamer->power[19] = 10;  // without an asset every system reads the last power entry
        // Sound engines: the carrier's and each small craft's engine component.
        gamer->components[52].condition = 100;
        for (int i = 0; i < 16; ++i) {
            gamer->fc[i].components[7].condition = 100;
            gamer->sc[i].components[4].condition = 100;
            gamer->oc[i].components[6].condition = 100;
        }

        // The keys steer the craft only from its cockpit view.
        camera_reset();
        platform::input_script_enable(true);
        controls_reset();
        flight_control_reset();
        flown = nullptr;
        dynamics_import.player_craft = [] { return flown; };
    }
    void TearDown() override {
        for (int k : held) platform::input_script_key(k, false);
        platform::input_script_enable(false);
        controls_reset();
        flight_control_reset();
        dynamics_import.player_craft = nullptr;
        flown = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        objdef_table.clear();
        objdef_count = 0;
        gamer = nullptr;
        config.tear_down();
    }

    static void give_class(int slot, int class_index) {
        craft_record& c = *craft_record_at(slot);
        c.class_index = int16_t(class_index);
        c.objdef = c.core_def = objdef_handle(class_index);
        c.engines_on = c.reactor_on = 1;
        c.power_store = 1000;
    }
    static craft_record& craft(int slot) { return *craft_record_at(slot); }
    void hold(int key) {
        platform::input_script_key(key, true);
        held.push_back(key);
    }
    void release(int key) {
        platform::input_script_key(key, false);
        std::erase(held, key);
    }
    static void fly(craft_record& c, int frames, int ms = 100) {
        flown = &c;
        for (int i = 0; i < frames; ++i) player_flight_control(c, ms);
    }
    // Motion of the world tick, enough for these tests: the speed demand
    // along the forward axis, once per 100 ms.
    static void move(craft_record& c) { c.velocity = vec3d_add(c.velocity, vec3d_scale(c.transform.axis(0), c.speed)); }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    std::unique_ptr<uint8_t[]> gamer_bytes;
    std::vector<int> held;
};

TEST_F(Flight, TheHoverSwitchHasAGapBetween40And50) {
    struct row {
        int mode;
        double forward;
        int after;
    };
    for (const row& r : {row{0, 45, 0}, row{1, 45, 1}, row{0, 39, 1}, row{1, 51, 0}, row{0, -39, 1},
                         row{1, -51, 0}, row{2, 10, 2}}) {
        craft_record& c = craft(1);
        c.flight_mode = uint8_t(r.mode);
        c.velocity = vec3d(r.forward, 0, 0);
        c.autopilot = 1;  // no model: only the switch is looked at
        fly(c, 1);
        EXPECT_EQ(int(c.flight_mode), r.after) << r.mode << " at " << r.forward;
    }
}

TEST_F(Flight, ReleasedDemandsDecayByHalfAFrameTowardsTheirSign) {
    craft_record& c = craft(1);
    c.autopilot = 1;
    c.velocity = vec3d(500, 0, 0);  // normal flight
    std::vector<int> down, up;
    c.control_axes[1] = 500;
    for (int i = 0; i < 10; ++i) {
        fly(c, 1);
        down.push_back(c.control_axes[1]);
    }
    c.control_axes[1] = -500;
    for (int i = 0; i < 9; ++i) {
        fly(c, 1);
        up.push_back(c.control_axes[1]);
    }
    EXPECT_EQ(down, (std::vector<int>{250, 125, 63, 32, 16, 8, 4, 2, 1, 1}));
    EXPECT_EQ(up, (std::vector<int>{-250, -125, -62, -31, -15, -7, -3, -1, 0}));
}

TEST_F(Flight, TheRollYawOptionSwapsTheKeypadKeys) {
    struct row {
        bool default_roll_yaw;
        int slot, key;
        int roll, yaw;
    };
    platform::input_script_numlock(false);
    for (const row& r : {row{true, 1, num4, -500, 0}, row{true, 1, num0, 0, 500}, row{false, 1, num4, 0, 500},
                         row{false, 1, num0, -500, 0}, row{true, 33, num4, 0, 500}}) {
        config.setBool("DefaultRollYaw", r.default_roll_yaw);
        craft_record& c = craft(r.slot);
        c.autopilot = 1;
        c.velocity = vec3d(500, 0, 0);
        c.control_axes[1] = c.control_axes[2] = 0;
        hold(r.key);
        fly(c, 1);
        release(r.key);
        EXPECT_EQ(int(c.control_axes[1]), r.roll) << r.default_roll_yaw << " key " << r.key;
        EXPECT_EQ(int(c.control_axes[2]), r.yaw) << r.default_roll_yaw << " key " << r.key;
    }
}

TEST_F(Flight, HoldingThrustSpeedsUpAndReleasingKeepsTheSpeedReached) {
    craft_record& c = craft(1);
    c.velocity = vec3d(100, 0, 0);
    c.current_speed = 100;
    hold(key_w);
    double last = 100;
    for (int i = 0; i < 20; ++i) {
        fly(c, 1);
        EXPECT_EQ(c.flight_state & 1, 1);
        move(c);
        EXPECT_GT(double(c.velocity.x), last);
        last = c.velocity.x;
    }
    release(key_w);
    fly(c, 1);
    EXPECT_EQ(int(c.current_speed), int(vec3d_length(c.velocity)));
    EXPECT_EQ(c.flight_state & 1, 0);
    EXPECT_EQ(int(flight_state.thrust_key_latch), 0);
    // With the throttle at the speed reached the speed holds.
    const double reached = c.velocity.x;
    for (int i = 0; i < 10; ++i) {
        fly(c, 1);
        move(c);
    }
    EXPECT_NEAR(double(c.velocity.x), reached, reached * 0.01);
}

TEST_F(Flight, ACarrierWithoutEnginePowerHasNoSpeedToGive) {
    craft_record& c = craft(0);
    c.velocity = vec3d(200, 0, 0);
    c.current_speed = 800;
    gamer->power[19] = 4;
    hold(key_w);
    fly(c, 1);
    EXPECT_EQ(int(c.current_speed), 0);
    EXPECT_EQ(c.flight_state & 1, 0);  // the thrust key is not taken
    EXPECT_FLOAT_EQ(float(c.speed), 0.0f);
    // With power the thrust key accelerates it (cap scaled by power / 10).
    gamer->power[19] = 5;
    fly(c, 1);
    EXPECT_EQ(c.flight_state & 1, 1);
    EXPECT_GT(float(c.speed), 0.0f);
}

TEST_F(Flight, GroundSteeringSlowsWithSpeed) {
    struct row {
        int slot;
        double speed;
        bool landed;
        int yaw;
    };
    // A vehicle of class flag 0x20 at its maximum speed: 400 - 350; a landed
    // shuttle without the flag: 400 / 8.
    for (const row& r : {row{33, 100, false, 50}, row{33, 0, false, 400}, row{33, 50, false, 225},
                         row{17, 0, true, 50}}) {
        craft_record& c = craft(r.slot);
        c.velocity = vec3d(r.speed, 0, 0);
        c.landed = r.landed;
        c.autopilot = 1;
        hold(key_q);
        fly(c, 1);
        release(key_q);
        EXPECT_EQ(int(c.control_axes[2]), r.yaw) << r.slot << " at " << r.speed;
        c.landed = 0;
    }
}

TEST_F(Flight, SpeedMatchingFollowsOnlyInTheSameRegion) {
    craft_record& c = craft(1);
    auto* leader = new dynamic;
    leader->flags = object_placed | object_is_dynamic;
    leader->velocity = vec3d(600, 0, 0);
    c.velocity = vec3d(400, 0, 0);
    c.current_speed = 400;
    speed_match_target = head_handle(leader);
    fly(c, 1);
    EXPECT_EQ(int(c.throttle_percent), 100);
    EXPECT_EQ(int(c.current_speed), 420);  // (600 - 400) x 0.1 + 400
    leader->region.raw = 12345;  // another region
    fly(c, 1);
    EXPECT_FALSE(speed_match_target);
    delete leader;
}

TEST_F(Flight, WithoutThrottleTheCraftBrakes) {
    craft_record& c = craft(1);
    c.current_speed = 0;
    c.velocity = vec3d(20000, 0, 0);
    c.autopilot = 0;
    fly(c, 1);
    EXPECT_EQ(int(c.flight_state_2), 1);  // reverse thrust against the motion
    c.velocity = vec3d(-20000, 0, 0);
    fly(c, 1);
    EXPECT_EQ(c.flight_state & 1, 1);
    // Slow and drifting backwards: the drift halves.
    c.velocity = vec3d(-80, 0, 0);
    c.flight_mode = 0;
    fly(c, 1);
    EXPECT_LT(std::fabs(double(c.velocity.x)), 80.0 * 0.5 + 1e-6);
}

TEST_F(Flight, TheGunAimFollowsTheDemandAndSteersTheCraft) {
    craft_record& c = craft(1);
    c.key_state = 1;  // the controller aims the guns
    c.autopilot = 1;
    c.velocity = vec3d(500, 0, 0);
    hold(key_lshift);
    hold(key_s);  // pitch up
    // A fifth of the way a 100 ms frame.
    fly(c, 1);
    EXPECT_NEAR(flight_state.aim_pitch, 500.0f * 1048576.0f * 0.2f, 1e3f);
    for (int i = 0; i < 60; ++i) fly(c, 1);
    EXPECT_NEAR(flight_state.aim_pitch, 500.0f * 1048576.0f, 1e5f);
    EXPECT_LE(std::fabs(flight_state.aim_pitch), 536870912.0f);
    EXPECT_NEAR(int(c.control_axes[0]), 250, 1);  // steered towards the aim
    EXPECT_EQ(int(flight_state.aim_active), 1);
    c.key_state = 0;
    fly(c, 1);
    EXPECT_EQ(int(flight_state.aim_active), 0);
    EXPECT_EQ(flight_state.aim_pitch, 0.0f);
}

// The frame's fire keys become the launch requests of the next world tick:
// the gun key each frame it is pressed, the store weapon once a press (a
// button held down keeps the latch, which the dispatcher drops on the first
// frame without the request).
TEST_F(Flight, TheFireKeysAskForTheNextTicksLaunches) {
    struct row {
        const char* name;
        uint8_t primary, secondary, latch_before, launches_before;
        uint8_t launches, latch;
    };
    const uint8_t gun = launch_main_weapon, store = launch_store_weapon;
    const row rows[] = {
        {"no key", 0, 0, 0, 0, 0, 0},
        {"gun key", 1, 0, 0, 0, gun, 0},
        {"gun key again before the tick", 1, 0, 0, gun, gun, 0},
        {"store key", 0, 1, 0, 0, store, 1},
        {"store button held", 0, 1, 1, 0, 0, 1},
        {"both", 1, 1, 0, 0, gun | store, 1},
        {"kept until the tick", 0, 0, 0, gun | store, gun | store, 0},
    };
    for (const row& r : rows) {
        fire_primary_request = r.primary;
        fire_secondary_request = r.secondary;
        fire_secondary_latch = r.latch_before;
        launch_requests = r.launches_before;
        fly(craft(1), 1);
        EXPECT_EQ(int(launch_requests), int(r.launches)) << r.name;
        EXPECT_EQ(int(fire_secondary_latch), int(r.latch)) << r.name;
        EXPECT_EQ(int(fire_primary_request), 0) << r.name;
    }
    fire_secondary_request = fire_secondary_latch = 0;
    launch_requests = 0;
}

TEST_F(Flight, ADisabledCraftSkipsTheMotionModel) {
    craft_record& c = craft(1);
    c.velocity = vec3d(500, 0, 0);
    c.derelict = 1;
    hold(key_q);
    const obj_transform before = c.transform;
    fly(c, 5);
    EXPECT_EQ(std::memcmp(&before, &c.transform, sizeof before), 0);
    c.derelict = 0;
    fly(c, 5);
    EXPECT_NE(std::memcmp(&before, &c.transform, sizeof before), 0);
}

TEST_F(Flight, TheAlternativeSmoothingStaysBounded) {
    config.setInt("FlightDynamics", 1);
    craft_record& c = craft(1);
    c.autopilot = 0;
    c.velocity = vec3d(500, 0, 0);
    hold(key_q);
    for (int i = 0; i < 200; ++i) fly(c, 1);
    const double yaw = c.rate_applied.z;
    for (int i = 0; i < 50; ++i) fly(c, 1);
    EXPECT_GT(yaw, 0.0);
    EXPECT_NEAR(double(c.rate_applied.z), yaw, std::fabs(yaw) * 0.01);
    EXPECT_NEAR(double(c.rate_applied.z), 2.0 * double(c.rate_damped.z), 1.0);
}

}  // namespace

namespace {

// The ground vehicle's own mounts: the cursor (mouse flight) aims in degrees,
// the selected mount turns a quarter of the way (pitch negated unless the
// mouse is inverted), the others are left at rest, and the vehicle's own
// demands stay its own. Without a controller the yaw returns to 0 and the
// pitch keeps its value. Without the selected mount the demands aim.
TEST_F(Flight, AGroundVehicleSteersItsSelectedGunMount) {
    struct row {
        uint8_t mouse_flight;
        int invert;
        float aim_yaw, aim_pitch;     // degrees
        float mount_yaw, mount_pitch; // the selected mount after one frame
    };
    for (const row& r : {row{1, 0, -90.0f, -22.5f, -22.5f, 5.625f}, row{1, 1, -90.0f, -22.5f, -22.5f, 0.0f},
                         row{0, 0, 0.0f, 12.0f, 0.0f, 0.0f}}) {
        craft_record& c = craft(33);
        for (gun_mount& m : c.gun_mounts) m = gun_mount();
        c.has_gun_mounts = 1;
        c.gun_mounts[4 * 1 + 0].present = 1;  // set 1, barrel 0: selected
        c.gun_mounts[4 * 1 + 1].present = 1;
        c.gun_mounts[4 * 1 + 1].yaw = 7.0f;
        c.key_value_a = 1;
        c.key_value_b = 0;
        c.autopilot = 1;
        c.control_axes[0] = c.control_axes[2] = 0;
        mouse_flight = r.mouse_flight;
        input_state.mouse_invert_y = r.invert;
        cursor_x = 480;  // of 640 x 480
        cursor_y = 120;
        flight_state.aim_pitch = 12.0f;
        fly(c, 1);
        SCOPED_TRACE(int(r.mouse_flight) * 10 + r.invert);
        EXPECT_FLOAT_EQ(flight_state.aim_yaw, r.aim_yaw);
        EXPECT_FLOAT_EQ(flight_state.aim_pitch, r.aim_pitch);
        EXPECT_FLOAT_EQ(float(c.gun_mounts[4].yaw), r.mount_yaw);
        EXPECT_FLOAT_EQ(float(c.gun_mounts[4].pitch), r.mount_pitch);
        EXPECT_FLOAT_EQ(float(c.gun_mounts[5].yaw), 7.0f);  // steered towards 0, 0: left alone
        EXPECT_EQ(int(c.control_axes[0]), 0);
        EXPECT_EQ(int(flight_state.aim_active), 0);
    }
    mouse_flight = 0;

    // The selected barrel missing: the vehicle aims with its demands.
    craft_record& c = craft(33);
    c.key_value_b = 2;
    flight_state = {};
    hold(key_lshift);
    hold(key_s);  // pitch up
    fly(c, 1);
    EXPECT_EQ(int(flight_state.aim_active), 1);
    EXPECT_NEAR(flight_state.aim_pitch, 500.0f * 1048576.0f * 0.2f, 1e3f);
    EXPECT_EQ(int(c.control_axes[0]), 500);  // a vehicle is not steered towards the aim
    EXPECT_FLOAT_EQ(float(c.gun_mounts[4].pitch), 0.0f);
}

float surface_height = 0;

// On water (surface height at most 0) a landed amphibious wheeled craft is
// held back: its drift (`push`) is -0.1 x its velocity x dt. Not on land, not
// without the amphibious flag, not in the air.
TEST_F(Flight, OnWaterTheAmphibianDriftsAgainstItsVelocity) {
    std::vector<connect_region_desc> list(2);
    list[0].names = {"Shore", "", "", "", ""};
    list[0].surface_kind = 3;
    list[1].names = {"NulSpace", "", "", "", ""};
    std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
    world_import.planet_surface_height = [](const region*, double, double, float* h) {
        *h = surface_height;
        return true;
    };
    struct row {
        uint32_t flags;
        float height;
        uint8_t landed;
        bool drifts;
    };
    for (const row& r : {row{0x80020, -3.0f, 1, true}, row{0x80020, 0.0f, 1, true}, row{0x80020, 2.0f, 1, false},
                         row{0x20, -3.0f, 1, false}, row{0x80020, -3.0f, 0, false}}) {
        objdef_table[vehicle_class].class_flags = r.flags;
        surface_height = r.height;
        craft_record& c = craft(33);
        c.region = region_handle(0);
        c.landed = r.landed;
        c.transform.reset();
        c.velocity = vec3d(10, 0, 0);
        c.push = vec3d();
        c.autopilot = 0;
        fly(c, 1);
        SCOPED_TRACE(std::to_string(r.flags) + " at " + std::to_string(r.height) + " landed " +
                     std::to_string(r.landed));
        if (r.drifts) {
            EXPECT_NEAR(double(c.push.x), double(c.velocity.x) * 0.1 * -0.1, 1e-6);
            EXPECT_LT(double(c.push.x), 0.0);
        } else {
            EXPECT_EQ(double(c.push.x), 0.0);
        }
        EXPECT_EQ(double(c.push.y), 0.0);
    }
    world_import.planet_surface_height = nullptr;
    connect_free();
}

TEST_F(Flight, OnFootTheBodysControlStepTakesThePlaceOfTheFlightModel) {
    craft_record& body = craft(66);
    ASSERT_TRUE(body.kind_body);
    body.landed = 1;
    hold(key_w);
    fly(body, 1);
    EXPECT_FLOAT_EQ(float(body.speed), 2.5f);  // walking, not thrusting
    EXPECT_EQ(person_state(body).movement_text, "WALK");
    hold(key_q);  // the turn key's yaw demand turns the body on the ground
    fly(body, 3);
    EXPECT_EQ(person_state(body).movement_text, "WALK TURN LEFT");
    EXPECT_LT(double(body.transform.axis(0).y), -0.01);
    person_standins_reset();
}

}  // namespace
