// The way between the 3D view and the ship-computer screens: the dispatch's
// screen table, the muted sounds, the options a visit changes and what they
// restart, another profile chosen, the way back to the 3D view; the pending
// course, the jettisoned pod and the remembered region.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/support/demo_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

std::vector<std::string> radio;
// What the player does on a front-end screen (the stand-in calls it), and
// what the screen then answers (the exit dialog: 1 yes).
std::function<void(int)> on_screen;
int screen_answer = 20;
int dialog_answer = 1;

class Frontend : public ::testing::Test {
protected:
    enum : int { alpha, beta, beta_surface, long_space, long_surface, nulspace, region_total };

    void SetUp() override {
        ASSERT_TRUE(config.build());
        std::vector<connect_region_desc> list(region_total);
        const char* names[region_total] = {"AlphaZ", "BetaZ", "Beta surface", "The Far Andromeda Outer RimZ",
                                           "Andromeda Outer Rim Colony", "NulSpace"};
        for (int i = 0; i < region_total; ++i) {
            list[size_t(i)].names = {names[i], "", "", "", ""};
            list[size_t(i)].location_base = int16_t(100 + 10 * i);
        }
        list[beta_surface].surface_kind = 3;
        list[long_surface].surface_kind = 3;
        // A jump point from Alpha to Beta.
        connect_location_desc gate;
        gate.id = 100;
        gate.kind = 4;
        gate.name = "gate";
        gate.links = {beta};
        list[alpha].locations.push_back(gate);
        ASSERT_EQ(connect_read(*connect_file_bytes(list), "connect.dat"), "");
        objdef_table.assign(1, objdef{});
        objdef_count = 1;
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) {
            craft_record_setup(i);
            craft_record& c = *craft_record_at(i);
            c.objdef = c.core_def = objdef_handle(0);
            c.region = region_handle(alpha);
        }
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        for (int16_t& item : gamer->weapon_items) item = 9999;
        for (int16_t& item : gamer->extra_weapon_items) item = 9999;
        for (int16_t& item : gamer->pod_items) item = 9999;
        player_craft = craft_record_at(0);
        dynamics_import.player_craft = [] { return player_craft; };
        restart_import.player_craft = [] { return player_craft; };
        radio.clear();
        world_import.radio_message_post = [](int, const char* text, const char* voice, const char*, int, int, int) {
            radio.push_back(std::string(text) + ":" + voice);
        };
        fe_reset();
        frontend_glue_reset();
        on_screen = nullptr;
        screen_answer = 20;
        dialog_answer = 1;
        fe_stand_in_player = [](int screen) {
            if (on_screen) on_screen(screen);
            return screen == screen_end_of_game ? dialog_answer : screen_answer;
        };
        active_screen = return_screen = screen_3d_view;
        screen_message[0] = 0;
        loop_exit_state = 0;
        world_slot = 3;
        window_mode = 2;
        screen_width = 640;
        screen_height = 480;
        config.setString("Resolution", "640x480");
        config.setInt("PlayerProfile", 3);
        view_mode = 0;
    }
    void TearDown() override {
        if (program_log) qvtest::stop_log();
        on_screen = nullptr;
        fe_reset();
        frontend_glue_reset();
        sound_reset();
        controls_reset();
        route_cache_free();
        world_import = {};
        dynamics_import = {};
        restart_import = {};
        player_craft = nullptr;
        for (int slot : {0, 3, 4}) block_free(craft_record_at(slot)->missile_stock);
        craft_records_free_targets();
        craft_records_static_tear_down();
        objdef_table.clear();
        objdef_count = 0;
        gamer = nullptr;
        connect_free();
        config.tear_down();
        active_screen = return_screen = screen_3d_view;
        loop_exit_state = 0;
        world_slot = -1;
        window_mode = 0;
    }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    std::unique_ptr<uint8_t[]> gamer_bytes;
};

TEST_F(Frontend, EveryScreenIdGoesWhereTheTableSends) {
    struct row {
        int screen;
        std::vector<int> screens_run;  // the ids the computer dispatched
        int result;
        int active;  // the screen the dispatch leaves with
        int from = -1;  // the return screen before (-1: as the rows before left it)
    };
    std::vector<row> rows;
    // A start of play from the main menu goes straight to the 3D view; from
    // the 3D view the crew's launch step opens the logistics computer first.
    for (int s : {1, 2, 4, 5, 6}) rows.push_back({s, {s}, 0, 20, screen_profile_restore});
    rows.push_back({2, {2, 18, 20}, 0, 20, screen_3d_view});
    // The screens answer 20, which the computer dispatches as its last id.
    for (int s : {8, 9, 10, 11, 17, 18, 19}) rows.push_back({s, {s, 20}, 0, 20});
    // An id the computer has no screen for stays the active screen.
    rows.push_back({13, {13}, 0, 13});
    // Storing a profile ends the game run with a profile change.
    rows.push_back({25, {25}, 2, 25});
    // A restore screen left without a profile chosen stays up.
    rows.push_back({26, {26}, 0, 26});
    // The new-career screen finds no carrier in this world's (empty) asset
    // table, makes no player and ends the run.
    rows.push_back({27, {27}, 2, 27});
    rows.push_back({20, {}, 0, 20});
    rows.push_back({7, {7, 20}, 0, 20});
    rows.push_back({99, {7, 20}, 0, 20});  // the roster first, then as the options screen
    // An unknown id leaves with the screen it came with and quits.
    for (int s : {0, 3, 12, 14, 21, 29, 98, 250}) rows.push_back({s, {}, 1, s});
    for (const row& r : rows) {
        fe_screens_run.clear();
        last_initialised_screen = -1;
        active_screen = int16_t(r.screen);
        if (r.from >= 0) return_screen = int16_t(r.from);
        loop_exit_state = 0;
        EXPECT_EQ(frontend_dispatch(), r.result) << r.screen;
        EXPECT_EQ(fe_screens_run, r.screens_run) << r.screen;
        EXPECT_EQ(int(active_screen), r.active) << r.screen;
    }
}

TEST_F(Frontend, TheFrontEndMayQuitOrEndTheGame) {
    // A screen that answers 99 quits; one that answers 98 opens the exit
    // dialog, whose yes ends the game. Either way the dispatch goes back to
    // the screen it set up.
    for (int leave : {99, 98}) {
        screen_answer = leave;
        active_screen = 17;
        last_initialised_screen = -1;
        loop_exit_state = 0;
        fe_screens_run.clear();
        EXPECT_EQ(frontend_dispatch(), leave == 99 ? 1 : 2);
        EXPECT_EQ(fe_screens_run, (std::vector<int>{17, leave}));
        EXPECT_EQ(int(active_screen), 17);
    }
    // Without a change of screen the dispatch hands on the loop's state.
    screen_answer = 20;
    active_screen = 18;
    loop_exit_state = 3;
    EXPECT_EQ(frontend_dispatch(), 3);
}

TEST_F(Frontend, ScreensThatMuteTheSoundsAndTheSetUpLine) {
    player_craft = nullptr;  // no craft loops chosen again on the way back
    struct {
        int screen;
        const char* message;
        bool muted;
    } rows[] = {{1, "", true},    {2, "", true},   {5, "", true},   {6, "", true},  {17, "K", true},
                {17, "D", true},  {17, "", false}, {17, "M", false}, {4, "", false}, {10, "", false},
                {18, "", false}};
    for (const auto& r : rows) {
        sound_craft_state[0] = 5;
        std::strcpy(screen_message, r.message);
        active_screen = int16_t(r.screen);
        last_initialised_screen = -1;
        log_level = 1;
        qvtest::start_log();
        frontend_dispatch();
        const std::string log = qvtest::stop_log();
        log_level = 0;
        EXPECT_EQ(sound_craft_state[0] == -1, r.muted) << r.screen << " " << r.message;
        EXPECT_NE(log.find("Initializing frontend with " + std::to_string(r.screen) + "\n"), std::string::npos) << log;
    }
    // The same screen again is not set up again.
    last_initialised_screen = 1;
    active_screen = 1;
    sound_craft_state[0] = 5;
    log_level = 1;
    qvtest::start_log();
    frontend_dispatch();
    EXPECT_EQ(qvtest::stop_log().find("Initializing frontend"), std::string::npos);
    log_level = 0;
    EXPECT_EQ(sound_craft_state[0], 5);
}

TEST_F(Frontend, ChangedSoundOrInputOptionsRestartThatPartOnTheWayBack) {
    player_craft = nullptr;
    using change = void (*)();
    struct {
        const char* what;
        change on_screen;
        bool sound_restarted, input_reread;
    } rows[] = {
        {"nothing", [] {}, false, false},
        {"SoundFX", [] { config.setBool("SoundFX", false); }, true, false},
        {"Music", [] { config.setBool("Music", true); }, true, false},
        {"SoundFXVolume", [] { config.setInt("SoundFXVolume", 37); }, true, false},
        {"MusicVolume", [] { config.setInt("MusicVolume", 12); }, true, false},
        {"Controller", [] { config.setInt("Controller", 2); }, false, true},
        {"PrimaryHatMode", [] { config.setInt("PrimaryHatMode", 1); }, false, true},
        {"Throttle", [] { config.setInt("Throttle", 1); }, false, true},
        {"MouseInvertY", [] { config.setInt("MouseInvertY", 1); }, false, true},
    };
    for (const auto& r : rows) {
        config.setBool("SoundFX", true);
        config.setBool("Music", false);
        config.setInt("SoundFXVolume", 80);
        config.setInt("MusicVolume", 80);
        for (const char* option : {"Controller", "PrimaryHatMode", "Throttle", "MouseInvertY"}) config.setInt(option, 0);
        static change player;
        player = r.on_screen;
        on_screen = [](int) { player(); };
        // Marks that only a restart or a reread replaces.
        sound_effects_enabled = 7;
        input_state.controller = 9;
        active_screen = 18;
        frontend_dispatch();
        EXPECT_EQ(sound_effects_enabled != 7, r.sound_restarted) << r.what;
        EXPECT_EQ(input_state.controller != 9, r.input_reread) << r.what;
        sound_reset();
    }
}

TEST_F(Frontend, TheResolutionChosenOnAScreenResizesTheWindow) {
    on_screen = [](int) { config.setString("Resolution", "800x600"); };
    active_screen = 19;
    frontend_dispatch();
    EXPECT_EQ(screen_width, 800);
    EXPECT_EQ(screen_height, 600);
}

TEST_F(Frontend, TheWayBackToThe3DViewResetsProbesAndRebuildsMannedStoreLists) {
    craft_record& carrier = *craft_record_at(0);
    carrier.slot_state = slot_in_space;
    craft_record_at(3)->slot_state = slot_in_space;
    craft_record_at(4)->slot_state = slot_aboard;
    gamer->pod_items[2] = 196;
    gamer->pod_states[2] = 6;
    carrier.probes[2].state = 3;
    carrier.probes[2].item = 9999;
    screen_flash_level = 300;
    view_mode = view_mode_tactical_map;
    tacops_camera = vec3d(5, 6, 7);
    tacops_cursor = {};
    standin_reset();
    standin_recording = true;
    log_level = 1;
    qvtest::start_log();
    active_screen = 18;
    frontend_dispatch();
    const std::string log = qvtest::stop_log();
    log_level = 0;
    standin_recording = false;
    EXPECT_FALSE(frontend_entered);
    EXPECT_EQ(int(last_initialised_screen), 20);
    EXPECT_EQ(screen_flash_level, 0);
    EXPECT_EQ(int(carrier.probes[2].state), 1);
    EXPECT_EQ(int(carrier.probes[2].item), 196);
    EXPECT_EQ(int(carrier.missile_kinds), 20);
    EXPECT_EQ(int(craft_record_at(3)->missile_kinds), 10);
    EXPECT_EQ(int(craft_record_at(4)->missile_kinds), 0);  // aboard: not manned
    EXPECT_EQ(tacops_cursor.x, 5);  // the map's cursor back at its camera
    EXPECT_EQ(tacops_cursor.z, 7);
    standin_reset();
    for (const char* line : {"Exit_option is 0\n", "Active Screen is 20\n", "Return Screen is 18\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    // Already in the 3D view: nothing of this again.
    carrier.probes[2].state = 3;
    frontend_dispatch();
    EXPECT_EQ(int(carrier.probes[2].state), 3);
}

TEST_F(Frontend, AnotherProfileChosenSavesTheWorldAndForgetsIt) {
    gamer = nullptr;  // the save game itself is not this test's
    config.setInt("ExitOption", 0x2001);
    // The player restores profile 5.
    on_screen = [](int) { config.setInt("PlayerProfile", 5); };
    screen_answer = 26;
    const int saves = save_game_calls;
    log_level = 1;
    qvtest::start_log();
    active_screen = 26;
    EXPECT_EQ(frontend_dispatch(), 2);
    const std::string log = qvtest::stop_log();
    log_level = 0;
    EXPECT_EQ(config.exitOption(), 1);
    EXPECT_EQ(save_game_calls, saves + 1);
    EXPECT_EQ(world_slot, -1);
    EXPECT_NE(log.find("PLAYER CHANGED TO 5\n"), std::string::npos) << log;
    // Without the bit the world stays.
    world_slot = 5;
    loop_exit_state = 0;
    active_screen = 26;
    frontend_dispatch();
    EXPECT_EQ(save_game_calls, saves + 1);
    EXPECT_EQ(world_slot, 5);
}

TEST_F(Frontend, APendingCourseIsSetOnceAndClearsTheFlag) {
    craft_record& craft = *craft_record_at(0);
    craft.leader = craft.escorted = craft.goal = head_handle(craft_record_at(5));
    std::strcpy(gamer->nav_second, "beta");
    // No flag: nothing.
    apply_pending_navigation();
    EXPECT_TRUE(radio.empty());
    // The navigation screen chose the course.
    on_screen = [](int screen) {
        if (screen == 8) pending_navigation = 1;
    };
    active_screen = 8;
    frontend_dispatch();
    EXPECT_EQ(int(pending_navigation), 0);
    EXPECT_EQ(int(craft.goal_region), beta);
    EXPECT_EQ(int(craft.order), 13);
    EXPECT_FALSE(craft.leader);
    EXPECT_FALSE(craft.escorted);
    EXPECT_FALSE(craft.goal);
    ASSERT_EQ(radio.size(), 1u);
    EXPECT_NE(radio[0].find("ZRV82ANO"), std::string::npos) << radio[0];
    // An empty goal or no craft leaves the flag for later.
    for (bool craft_present : {true, false}) {
        pending_navigation = 1;
        gamer->nav_second[0] = craft_present ? 0 : 'b';
        player_craft = craft_present ? &craft : nullptr;
        apply_pending_navigation();
        EXPECT_EQ(int(pending_navigation), 1);
    }
    EXPECT_EQ(radio.size(), 1u);
}

TEST_F(Frontend, AJettisonLaunchesANamedPodWithTheTableButPersonnel) {
    static std::vector<int> kinds;
    static std::unique_ptr<dynamic> pod;
    kinds.clear();
    cargo_pod_launch = [](region* where, int kind, dynamic& launcher) -> dynamic* {
        EXPECT_EQ(where, &regions[alpha]);
        EXPECT_EQ(&launcher, craft_record_at(0));
        kinds.push_back(kind);
        pod = std::make_unique<dynamic>();
        pod->flags = object_is_dynamic;
        pod->owner_slot = -1;
        pod->person_id = -1;
        pod->life = life_active;
        pod->lifetime = 60000;
        return pod.get();
    };
    // The first call points the transfer backup at the table and launches nothing.
    jettison_cargo_pod();
    EXPECT_EQ(transfer_buffer_handles.resolve(gamer->transfer_backup), &jettison_table);
    EXPECT_TRUE(kinds.empty());
    jettison_table[100] = 4;
    jettison_table[444] = 2;
    jettison_table[445] = 3;  // personnel
    jettison_table[461] = 1;
    gamer->transfer_backup_done = 1;
    crt::srand(7);
    const int draw = crt::rand();
    crt::srand(7);
    jettison_cargo_pod();
    ASSERT_EQ(kinds, std::vector<int>{(draw & 1) ? 13 : 14});
    EXPECT_EQ(int(gamer->transfer_backup_done), 0);
    ASSERT_TRUE(pod);
    EXPECT_EQ(int(pod->lifetime), 0);
    char time[32];
    const std::string name = "CP" + std::string(game_time_text(time, sizeof time) + 11);
    EXPECT_EQ(name.size(), 10u);
    EXPECT_STREQ(reinterpret_cast<const char*>(block_bytes(pod->custom_name).data()), name.c_str());
    cargo_scratch_clear();
    cargo_to_scratch(*pod);
    EXPECT_EQ(cargo_scratch[100], 4);
    EXPECT_EQ(cargo_scratch[444], 2);
    EXPECT_EQ(cargo_scratch[445], 0);
    EXPECT_EQ(cargo_scratch[461], 0);
    cargo_scratch_clear();
    pod->release(false);
    pod.reset();

    // Only personnel: still a pod (empty). An empty table: none, and the
    // flag is cleared all the same.
    for (bool only_personnel : {true, false}) {
        kinds.clear();
        jettison_table.fill(0);
        if (only_personnel) jettison_table[450] = 2;
        gamer->transfer_backup_done = 1;
        jettison_cargo_pod();
        EXPECT_EQ(kinds.size(), only_personnel ? 1u : 0u);
        EXPECT_EQ(int(gamer->transfer_backup_done), 0);
        if (pod) pod->release(false);
        pod.reset();
    }
    // Nothing without the flag.
    jettison_table[100] = 4;
    kinds.clear();
    jettison_cargo_pod();
    EXPECT_TRUE(kinds.empty());
}

TEST_F(Frontend, TheRememberedRegionFitsTheGamersField) {
    struct {
        int region;
        const char* nav_name;
    } rows[] = {{alpha, "Alpha"},
                {beta_surface, "Beta surfac"},
                {long_space, "The Far And"},
                {long_surface, "Andromeda O"}};
    for (const auto& r : rows) {
        std::memset(gamer->nav_name, 'x', sizeof gamer->nav_name);
        player_craft->region = region_handle(r.region);
        remember_player_region();
        EXPECT_EQ(std::string(gamer->nav_name, strnlen(gamer->nav_name, sizeof gamer->nav_name)), r.nav_name);
        EXPECT_EQ(gamer->nav_name[11], 0);
    }
    // The dispatch remembers it first.
    player_craft->region = region_handle(beta);
    frontend_dispatch();
    EXPECT_STREQ(gamer->nav_name, "Beta");
    // No craft, or no region: the name stays.
    player_craft->region = {};
    remember_player_region();
    player_craft = nullptr;
    remember_player_region();
    EXPECT_STREQ(gamer->nav_name, "Beta");
}

TEST_F(Frontend, TheOptionsScreenAppliesTheDisplayOptionsAgain) {
    player_craft = nullptr;
    on_screen = [](int screen) {
        EXPECT_EQ(screen, 7);
        EXPECT_EQ(options_from_game, 1);
        config.setBool("HyperspaceFX", true);
        config.setString("WaterReflection", "HIGH");
        config.setString("PteCloudQuality", "MEDIUM");
        config.setString("Resolution", "1024x768");
    };
    ingame_options(1);
    EXPECT_EQ(fe_screens_run, (std::vector<int>{7, 20}));
    EXPECT_EQ(ded2Settings::instance()->waterReflection, 3);
    EXPECT_EQ(ded2Settings::instance()->cloudQuality, 1);
    EXPECT_EQ(screen_width, 1024);
    EXPECT_EQ(screen_height, 768);
    struct {
        const char* text;
        int level;
    } water[] = {{"LOW", 1}, {"MEDIUM", 2}, {"HIGH", 3}, {"OFF", 0}, {"", 0}};
    for (const auto& w : water) {
        static const char* text;
        text = w.text;
        on_screen = [](int) { config.setString("WaterReflection", text); };
        ingame_options(0);
        EXPECT_EQ(ded2Settings::instance()->waterReflection, w.level) << w.text;
    }
}

TEST_F(Frontend, AMultiplayerStartEntersTheRosterOrTheServerBrowser) {
    gamer = nullptr;  // the entry destroys the gamer it finds
    multiplayer_program = true;
    struct {
        bool roster_first, with_carrier;
        int answer;  // what the screen answers
        std::vector<int> shown;
        bool makes_gamer;
        int active, back;
    } rows[] = {
        // A new commander made on the roster: into the game.
        {true, true, 20, {11, 20, 20}, true, 20, 11},
        // No commander can be made: quit.
        {true, false, 20, {11}, false, 99, 99},
        // The server browser joined a game: it leaves the 3D view as the
        // screen to come back to, which starts the client's session.
        {false, false, 20, {29, 20}, false, 20, 20},
        // The front end quits from the server browser.
        {false, false, 99, {29, 99}, false, 99, 99},
    };
    for (const auto& r : rows) {
        // The new-career screen makes its commander from the demo tables'
        // first carrier.
        qvtest::demo_tables_reset();
        if (r.with_carrier) qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) break;
        screen_answer = r.answer;
        fe_screens_run.clear();
        active_screen = return_screen = screen_3d_view;
        loop_exit_state = 0;
        frontend_enter(r.roster_first);
        EXPECT_EQ(fe_screens_run, r.shown) << r.roster_first << " " << r.answer;
        EXPECT_EQ(gamer != nullptr, r.makes_gamer) << r.roster_first << " " << r.answer;
        EXPECT_EQ(int(active_screen), r.active) << r.roster_first << " " << r.answer;
        EXPECT_EQ(int(return_screen), r.back) << r.roster_first << " " << r.answer;
        EXPECT_EQ(virtual_backbuffer_on, 0);
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
    }
    qvtest::demo_tables_reset();
    multiplayer_program = false;
}

}  // namespace
