// The game's side of the sound manager over the loopback output, on a small
// fake world: the craft loops, the places of the player's own loops, the
// bridge chatter and the weather; then on the world's own answers (craft
// records, a model, the scene's camera).
#include "game/sound_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "game/command_line.h"
#include "game/redraw.h"
#include "game/startup.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/support/test_support.h"
#include "tests/support/wave.h"

namespace {

int objects[3];
dynamic* carrier_object = reinterpret_cast<dynamic*>(&objects[0]);
dynamic* fighter_object = reinterpret_cast<dynamic*>(&objects[1]);
dynamic* far_object = reinterpret_cast<dynamic*>(&objects[2]);

// The game's own entries, kept before any test puts its fakes in.
const sound_world_view& game_sound_world() {
    static const sound_world_view kept = sound_world;
    return kept;
}

struct fake_world {
    bool in_carrier = true;
    int view = 0;
    bool external = false;
} world;

class GameSound : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_sound_output(platform::sound_output::loopback);
        for (const char* name : {"CC_ENGINE_ON1.WAV", "FIGHTER_ENGINE_ON_SPACE1.WAV", "FIGHTER_ENGINE_ON_PLANET1.WAV",
                                 "GUN4.WAV", "NAVAL_ENGINE_ON2.WAV", "PLAYER_O2_REBREATHER2.WAV", "JETPACK_ON.WAV",
                                 "WIND_HEAVY.WAV", "RAIN.WAV", "SHIP_CHATTER1.WAV", "SHIP_CHATTER2.WAV",
                                 "SHIP_CHATTER3.WAV", "SHIP_CHATTER4.WAV"})
            dir.write(std::string("sounds/") + name, qvtest::sine_wave(0.5));
        dir.write("qvsetup.ini", "[RESOURCE]\narchive=RESLIB5A.RES\ndirectory=sounds\\\ninclude=*.*\n");
        ASSERT_EQ(resfs_parse_setup("qvsetup.ini"), 0);
        sound_resource_set = resfs_open("RESLIB5A.RES");
        ASSERT_TRUE(config.build());
        world = fake_world{};
        game_sound_world();
        sound_world = sound_world_view{};
        sound_world.player_in_carrier = [] { return world.in_carrier; };
        sound_world.view_mode = [] { return world.view; };
        sound_world.external_view_active = [] { return world.external; };
        sound_world.has_model = [](dynamic*) { return true; };
        sound_world.model_depth = [](dynamic*) { return 40.0f; };
        sound_world.camera_position = [](dynamic* o) { return o == far_object ? zrVector(3, 0, 4) : zrVector(); };
        sound_world.sound_velocity = [](dynamic* o) { return o == far_object ? zrVector(0, 0, 7) : zrVector(1, 0, 0); };
        sound_world.player_object = [] { return world.in_carrier ? carrier_object : fighter_object; };
        sound_game_install();
        sound_init();
        ASSERT_EQ(sound_effects_enabled, 1);
    }
    void TearDown() override {
        sound_reset();
        sound_game = nullptr;
        sound_world = game_sound_world();
        sound_resource_set = 0;
        resfs_static_tear_down();
        config.tear_down();
        platform::set_sound_output(platform::sound_output::device);
    }
    void frame() {
        std::vector<float> out(2205 * 2);
        sound_device->system->render(out.data(), 2205);
        sound_update_listener();
    }
    const sound_channel& slot(int n) const { return sound_manager->slots[n]; }
    std::string sample(int n) const { return slot(n).playing && slot(n).buffer ? slot(n).buffer->name : ""; }
    zrVector place_of(int n) const {
        platform::sound_vec p, v;
        sound_device->system->get_3d(slot(n).buffer->channel, p, v);
        return zrVector(p.x, p.y, p.z);
    }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

sound_craft_facts carrier() {
    sound_craft_facts c;
    c.object = carrier_object;
    c.record_number = 0;
    c.carrier = true;
    c.engines_running = true;
    return c;
}

sound_craft_facts fighter() {
    sound_craft_facts c;
    c.object = fighter_object;
    c.record_number = 1;
    c.engines_running = true;
    return c;
}

TEST_F(GameSound, SwitchingCraftStopsBothLoopsAndStartsTheNewOneAFrameLater) {
    sound_update_craft(carrier());
    EXPECT_EQ(sample(sound_slot_engine), "CC_ENGINE_ON1.WAV");
    EXPECT_EQ(slot(sound_slot_engine).object, carrier_object);
    EXPECT_EQ(slot(sound_slot_engine).loop, 1);
    sound_update_craft(carrier());  // nothing changed: nothing happens
    EXPECT_EQ(sample(sound_slot_engine), "CC_ENGINE_ON1.WAV");

    world.in_carrier = false;
    sound_update_craft(fighter());
    EXPECT_EQ(slot(sound_slot_engine).playing, 0);
    frame();
    sound_update_craft(fighter());
    EXPECT_EQ(sample(sound_slot_engine), "FIGHTER_ENGINE_ON_SPACE1.WAV");

    // Thrust starts the thruster loop; the first mount's fire changes it to the gun loop.
    sound_craft_facts f = fighter();
    f.thrust = true;
    sound_update_craft(f);
    EXPECT_EQ(sample(sound_slot_thruster), "CC_ENGINE_ON1.WAV");
    f.first_mount_active = true;
    sound_update_craft(f);
    EXPECT_EQ(slot(sound_slot_thruster).playing, 0);
    sound_update_craft(f);
    EXPECT_EQ(sample(sound_slot_thruster), "GUN4.WAV");
}

TEST_F(GameSound, EngineLoopsByKindOfCraft) {
    struct kind {
        sound_craft_facts facts;
        const char* sample;
    };
    sound_craft_facts naval = fighter();
    naval.ground_vehicle = true;
    naval.object_type = 17;
    naval.class_name = "naval_lcraft3";
    sound_craft_facts planet = fighter();
    planet.planet_surface = true;
    planet.object_type = 22;
    sound_craft_facts diver = fighter();
    diver.on_foot = true;
    diver.in_water = true;
    diver.jetpack = true;
    const kind kinds[] = {{naval, "NAVAL_ENGINE_ON2.WAV"}, {planet, "FIGHTER_ENGINE_ON_PLANET1.WAV"},
                          {diver, "PLAYER_O2_REBREATHER2.WAV"}};
    int record = 10;
    for (const kind& k : kinds) {
        sound_craft_facts f = k.facts;
        f.record_number = record++;
        sound_update_craft(f);
        frame();
        sound_update_craft(f);
        EXPECT_EQ(sample(sound_slot_engine), k.sample) << k.sample;
    }
    // The new record is remembered only once its engine loop starts, so the
    // thruster loop of the new body settles one frame later still.
    frame();
    sound_craft_facts diver_again = diver;
    diver_again.record_number = record - 1;
    sound_update_craft(diver_again);
    EXPECT_EQ(sample(sound_slot_thruster), "JETPACK_ON.WAV");
}

TEST_F(GameSound, ThePlayersLoopsSitAroundTheListenerByTheView) {
    world.in_carrier = false;
    sound_update_craft(fighter());
    struct { int view; float x, z; } cases[] = {
        {0, 0, 0}, {7, 0, 20}, {8, -20, 0}, {9, 20, 0}, {30, -20, 0}, {20, 0, 0}, {10, 0, 0},
    };
    for (auto& c : cases) {
        world.view = c.view;
        frame();
        zrVector p = place_of(sound_slot_engine);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.view;
        EXPECT_FLOAT_EQ(p.z, -c.z) << c.view;  // rear views put it behind: z = -h
    }
    // In the carrier z is halved; in the external view the object is placed by the camera.
    world.in_carrier = true;
    world.view = 1;
    sound_update_craft(carrier());
    frame();
    sound_update_craft(carrier());
    frame();
    EXPECT_EQ(sample(sound_slot_engine), "CC_ENGINE_ON1.WAV");
    EXPECT_FLOAT_EQ(place_of(sound_slot_engine).z, -10);
    world.external = true;
    frame();
    EXPECT_FLOAT_EQ(place_of(sound_slot_engine).z, 0);
}

TEST_F(GameSound, OtherObjectsSoundWhereTheCameraSeesThem) {
    sound_play("RAIN.WAV", nullptr, far_object, 0, 1, 0);
    frame();
    platform::sound_vec p, v;
    sound_device->system->get_3d(slot(7).buffer->channel, p, v);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.z, 4);
    // The velocity is the object's less the listener's (the player's object).
    EXPECT_FLOAT_EQ(v.x, -1);
    EXPECT_FLOAT_EQ(v.z, 7);
}

TEST_F(GameSound, AnObjectLeavingTheWorldLeavesItsSlots) {
    sound_play("RAIN.WAV", nullptr, far_object, 0, 1, 0);
    ASSERT_EQ(slot(7).object, far_object);
    // The world forgets the object through its hook; the slot plays on without it
    // and no later frame asks for the place of the freed object.
    ASSERT_NE(world_import.sound_forget_object, nullptr);
    world_import.sound_forget_object(reinterpret_cast<object_core*>(far_object));
    EXPECT_EQ(slot(7).object, nullptr);
    sound_world.camera_position = [](dynamic*) -> zrVector { ADD_FAILURE() << "a forgotten object was placed"; return {}; };
    frame();
}

TEST_F(GameSound, ChatterRunsOnlyInTheCarrierOutsideTheExternalView) {
    frame();
    EXPECT_EQ(sample(sound_slot_chatter).rfind("SHIP_CHATTER", 0), 0u);
    EXPECT_NE(slot(sound_slot_chatter).follow_up[0], '\0');
    EXPECT_FLOAT_EQ(slot(sound_slot_chatter).volume, 0.755f);
    for (int i = 0; i < 30; ++i) frame();  // each sample lasts 0.5 s: the chatter runs on
    EXPECT_EQ(slot(sound_slot_chatter).playing, 1);
    world.view = 31;
    frame();
    EXPECT_FLOAT_EQ(slot(sound_slot_chatter).volume, 0);
    EXPECT_EQ(slot(sound_slot_chatter).follow_up[0], '\0');
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_FALSE(slot(sound_slot_chatter).buffer->is_playing());  // it ended and nothing followed
    config.setBool("BridgeCommsChatter", false);
    world.view = 0;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(slot(sound_slot_chatter).buffer->is_playing());
}

TEST_F(GameSound, WeatherLoopsRunAtTheirLevelAndStopAtZero) {
    sound_wind(0.5f);
    sound_rain(0.25f);
    for (int i = 0; i < 20; ++i) frame();  // longer than the samples: they loop
    EXPECT_EQ(sample(sound_slot_wind), "WIND_HEAVY.WAV");
    EXPECT_EQ(sample(sound_slot_rain), "RAIN.WAV");
    EXPECT_FLOAT_EQ(slot(sound_slot_wind).volume, 0.5f);
    sound_wind(0);
    sound_rain(-1);
    EXPECT_EQ(slot(sound_slot_wind).playing, 0);
    EXPECT_EQ(slot(sound_slot_rain).playing, 0);
}

TEST(GameSoundServer, TheDedicatedServerMakesNoSoundManager) {
    sound_game_install();
    multiplayer_program = true;
    in_game = 0;
    sound_init();
    EXPECT_EQ(sound_manager, nullptr);
    multiplayer_program = false;
    in_game = 1;
    sound_game = nullptr;
}

// The world's answers: the player's craft records, an object with a model, the
// scene's camera looking along +z from the origin.
class WorldSound : public GameSound {
protected:
    void SetUp() override {
        GameSound::SetUp();
        if (HasFatalFailure()) return;
        sound_world = game_sound_world();
        // The cockpit view of a fresh process: the chatter is off outside.
        camera_reset();
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < 2; ++i) craft_record_setup(i);
        player_craft = craft_record_at(0);
        camera_frame = obj_transform{};
        render_origin = vec3d(0, 0, 0);
        ship.model = model_handles().insert(&model);
    }
    void TearDown() override {
        sound_reset();
        model_handles().erase(ship.model);
        player_craft = nullptr;
        craft_records_static_tear_down();
        GameSound::TearDown();
    }
    // Energy of the left and the right channel over 0.05 s.
    std::pair<double, double> loudness() {
        std::vector<float> out(2205 * 2);
        sound_device->system->render(out.data(), 2205);
        double left = 0, right = 0;
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            left += double(out[i]) * out[i];
            right += double(out[i + 1]) * out[i + 1];
        }
        return {left, right};
    }

    zrModel model;
    dynamic ship;
};

TEST_F(WorldSound, AnObjectOnTheRightSoundsLouderOnTheRight) {
    for (double x : {300.0, -300.0}) {
        SCOPED_TRACE(x);
        ship.position = vec3d(x, 0, 100);
        sound_play("RAIN.WAV", nullptr, &ship, 0, 1, 0);
        frame();
        const auto [left, right] = loudness();
        ASSERT_GT(left + right, 0);
        if (x > 0) EXPECT_GT(right, 2 * left);
        else EXPECT_GT(left, 2 * right);
        sound_forget_object(&ship);
        sound_stop_all();
    }
    // Without a model the sound sits at the listener.
    EXPECT_TRUE(sound_world.has_model(&ship));
    EXPECT_FALSE(sound_world.has_model(nullptr));
}

TEST_F(WorldSound, ChatterPlaysOnlyWhileThePlayerSitsInTheCarrier) {
    frame();
    EXPECT_EQ(sample(sound_slot_chatter).rfind("SHIP_CHATTER", 0), 0u);
    EXPECT_FLOAT_EQ(slot(sound_slot_chatter).volume, 0.755f);
    player_craft = craft_record_at(1);
    frame();
    EXPECT_FLOAT_EQ(slot(sound_slot_chatter).volume, 0);
    player_craft = craft_record_at(0);
    frame();
    EXPECT_FLOAT_EQ(slot(sound_slot_chatter).volume, 0.755f);
}

// On foot the engine loop is the rebreather: it follows the suit's air-supply
// flag (the O2 indicator), not the record's engines.
TEST_F(WorldSound, TheBodysRebreatherFollowsItsAirSupplyFlag) {
    craft_record_setup(66);
    craft_record* body = craft_record_at(66);
    body->maneuver = 8;  // afloat: the rebreather of the water
    body->engines_on = 1;
    player_craft = body;
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        body->craft_bits = on ? craft_air_supply : 0;
        // A change stops the old loop; the new one starts a frame later.
        for (int i = 0; i < 2; ++i) {
            player_craft_sounds_update();
            frame();
        }
        EXPECT_EQ(sample(sound_slot_engine), on ? "PLAYER_O2_REBREATHER2.WAV" : "");
    }
}

}  // namespace
