// The craft key dispatcher: the frame's rules (the Alt tap, the personnel
// scanner's swallow, number keys, a code without a row ending the frame with
// the rest queued, the quit key in the tactical sub-mode, the radar zoom's
// wrap, the cycling directions) and one table over the key rows with their
// conditions both ways, the debug rows refused on a network client.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/game/keys_fixture.h"
#include "tests/support/test_support.h"

namespace {

int saves_before = 0;  // the save games written before a quick-save row

using namespace keys_test;

class CraftKeys : public KeysFixture {
protected:
    static void press(std::initializer_list<int> codes) {
        for (int c : codes) key_inject(c);
        craft_key_dispatch();
    }
};

TEST_F(CraftKeys, TappingAltAloneFlipsMouseFlight) {
    input_state.controller = 2;
    mouse_flight = 0;
    platform::input_script_key(56, true);
    craft_key_dispatch();
    platform::input_script_key(56, false);
    craft_key_dispatch();
    EXPECT_EQ(mouse_flight, 1);
    // Alt+P read while Alt is held: no flip.
    platform::input_script_key(56, true);
    press({225});
    platform::input_script_key(56, false);
    craft_key_dispatch();
    EXPECT_EQ(mouse_flight, 1);
    EXPECT_EQ(perscan_shown, 1);
    // Without the mouse as the controller mouse flight is off.
    input_state.controller = 0;
    craft_key_dispatch();
    EXPECT_EQ(mouse_flight, 0);
}

TEST_F(CraftKeys, TheScannerSwallowsTheFirstKeyButNotModifiers) {
    perscan_shown = 1;
    press({434, 37});  // Ctrl+G acts, K only closes the scanner
    EXPECT_EQ(perscan_shown, 0);
    EXPECT_TRUE(radar_calls.empty());
    press({37});
    EXPECT_EQ(radar_calls, (lines{"nearest 64"}));
}

TEST_F(CraftKeys, NumberKeysAndMinusGoToTheThrottle) {
    craft_record& c = use(0);
    press({10});  // key 9: full speed
    EXPECT_EQ(int(c.current_speed), 1000);
    press({12, 12, 74});  // '-' raises, keypad minus lowers
    EXPECT_EQ(int(c.current_speed), 1001);
    press({11});  // key 0: stop
    EXPECT_EQ(int(c.current_speed), 0);
    // A ground vehicle's minus keys do nothing.
    craft_record& v = use(33);
    press({12, 78});
    EXPECT_EQ(int(v.current_speed), 0);
}

TEST_F(CraftKeys, ACodeWithoutARowEndsTheFrameAndTheRestWaits) {
    press({544, 37});
    EXPECT_TRUE(radar_calls.empty());
    craft_key_dispatch();
    EXPECT_EQ(radar_calls, (lines{"nearest 64"}));
    // A screen key ends the frame too.
    press({150, 37});
    EXPECT_EQ(active_screen, 10);
    EXPECT_EQ(radar_calls.size(), 1u);
    craft_key_dispatch();
    EXPECT_EQ(radar_calls.size(), 2u);
}

TEST_F(CraftKeys, AnOpenPromptTakesTheKeysOfTheFrame) {
    radio_message_post(0, "Q", "BEEP12.WAV", nullptr, 0, 271, 1);
    radio_frames(5);
    press({37});
    EXPECT_TRUE(radar_calls.empty());  // K answers nothing and acts no further
    EXPECT_EQ(radio_prompt, 1);
    press({49, 37});  // N dismisses; the queued K then acts in the next frame
    EXPECT_TRUE(radar_calls.empty());
    EXPECT_EQ(radio_prompt, 0);
    craft_key_dispatch();
    EXPECT_EQ(radar_calls, (lines{"nearest 64"}));
}

TEST_F(CraftKeys, QuitKeyByLogLevelNetworkAndTheTacticalSubMode) {
    press({216});
    EXPECT_EQ(radio_posts.back().kind, 18);
    radio_messages_reset();
    radio_recording = true;
    qvtest::start_log();
    log_level = 2;
    press({216});
    EXPECT_EQ(radio_posts.back().kind, 1);
    EXPECT_EQ(radio_posts.back().voice, "BEEP12.WAV");
    EXPECT_EQ(radio_posts.back().colour, 271);
    log_level = 0;
    radio_messages_reset();
    radio_recording = true;
    view_submode = submode_tactical;
    press({216});
    EXPECT_TRUE(radio_posts.empty());
    view_submode = 1;
}

// Alt+Q asks in every program that runs a game of its own or joins one:
// the multiplayer program's own game keeps its dedicated-server flag (only
// a client clears it), and still asks.
TEST_F(CraftKeys, QuitKeyAsksInEveryProgramThatRunsAGame) {
    struct row {
        const char* what;
        bool multiplayer;
        uint8_t server, client, game;
        int kind;  // the prompt's kind, 0 for none
    } rows[] = {
        {"single-player program", false, 1, 0, 1, 18},
        {"multiplayer program's own game", true, 1, 0, 1, 18},
        {"multiplayer client", true, 0, 1, 1, 18},
        {"dedicated server", true, 1, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        radio_messages_reset();
        radio_recording = true;
        multiplayer_program = r.multiplayer;
        dedicated_server = r.server;
        network_client = r.client;
        in_game = r.game;
        press({216});
        if (r.kind == 0) {
            EXPECT_TRUE(radio_posts.empty());
        } else {
            ASSERT_FALSE(radio_posts.empty());
            EXPECT_EQ(radio_posts.back().kind, r.kind);
        }
    }
    in_game = 1;
}

// Esc opens the order menu, which holds the keys while it is open: an
// enemy's menu ignores other keys, a wingman's menu closes on one.
TEST_F(CraftKeys, TheOrderMenuHoldsTheKeys) {
    craft_record& me = use(0);
    struct row {
        const char* what;
        bool takes_orders;
        int key;          // pressed after Esc
        int chat_after;   // the order entry's state afterwards (0: closed)
        bool throttled;   // the key reached the throttle
    } rows[] = {
        {"an enemy's menu ignores the throttle key", false, 6, 13, false},
        {"an enemy's menu takes the cycling key", false, 52, 11, false},
        {"a wingman's menu closes on the throttle key", true, 6, 0, false},
        {"a wingman's menu takes F7 as its order", true, 65, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        me.current_speed = 0;
        craft_record_at(2)->leader = {};
        // An enemy: no player's craft, and not led by the player.
        const int16_t slot = craft_record_at(2)->owner_slot;
        if (!r.takes_orders) craft_record_at(2)->owner_slot = -1;
        target(2, r.takes_orders);
        press({1});
        ASSERT_NE(popup_menu_chain, nullptr);
        EXPECT_EQ(chat_state, r.takes_orders ? 12 : 13);
        press({r.key});
        EXPECT_EQ(chat_state, r.chat_after);
        if (r.chat_after == 0) {
            EXPECT_EQ(popup_menu_chain, nullptr);
        }
        EXPECT_EQ(me.current_speed != 0, r.throttled);
        popup_menu_close_all();
        chat_state = 0;
        craft_record_at(2)->owner_slot = slot;
    }
}

TEST_F(CraftKeys, RadarZoomWrapsAndCyclingDirections) {
    key_hud.radar_zoom = 1;
    set_map_zoom_exp(*craft_record_at(0), 14);
    press({19});
    EXPECT_EQ(key_hud.radar_zoom, 3);
    EXPECT_EQ(map_zoom_exp(*craft_record_at(0)), 14);
    press({19, 19});
    EXPECT_EQ(key_hud.radar_zoom, 1);
    EXPECT_EQ(map_zoom_exp(*craft_record_at(0)), 25);
    EXPECT_EQ(nav_page(*craft_record_at(0)), 18);  // the navigation display shows it as its first page
    press({51, 52, 151, 152});
    EXPECT_EQ(radar_calls, (lines{"cycle 1", "cycle 2", "cycle 3", "cycle 3"}));
}

// On the navigation display's waypoint page the previous and next item keys
// step the craft's waypoint set; without a set nothing happens.
TEST_F(CraftKeys, CommaAndPeriodStepTheWaypointsOnTheWaypointPage) {
    use(1);
    player_hud_settings().focus = 1;
    nav_page(*craft_record_at(1)) = 1;
    waypoint_set& set = *waypoint_sets(1);
    for (int i = 0; i < 3; ++i) set.kinds[i] = waypoint_point;
    set.current = -1;  // finished
    press({51});
    EXPECT_EQ(int(set.current), 2);
    press({51, 51});
    EXPECT_EQ(int(set.current), 0);
    press({51});  // nothing before the first
    EXPECT_EQ(int(set.current), 0);
    press({52, 52, 52});  // no further than the last
    EXPECT_EQ(int(set.current), 2);
    EXPECT_TRUE(radar_calls.empty());
    waypoints_reset_all();
    press({51, 52});
    EXPECT_EQ(int(set.current), -1);
    EXPECT_TRUE(radar_calls.empty());
}

// On the visual-data display the item keys move the page's cursor in the
// craft record, the class keys reset it; the page key on the crew page
// switches the crew list.
TEST_F(CraftKeys, PageCursorAndCrewListLiveInTheCraftRecord) {
    craft_record& carrier = *craft_record_at(0);
    player_hud_settings().focus = 2;
    player_hud_settings().vdd_page = 4;
    press({52, 52, 51});
    EXPECT_EQ(page_cursor(carrier, 4), 1);
    EXPECT_EQ(page_cursor(carrier, 3), 0);
    press({152});
    EXPECT_EQ(page_cursor(carrier, 4), 0);
    press({23});
    EXPECT_EQ(crew_page_class(carrier), 1);
    press({23});
    EXPECT_EQ(crew_page_class(carrier), 0);
}

// ---- one row at a time ----

struct key_case {
    const char* name;
    int code;
    std::function<void()> setup;   // the condition's side
    std::function<bool()> effect;  // what the key did
};

// The effect of a key that must do nothing: no radar call, stand-in call,
// post or speed change, and the next key still acts.
bool quiet() { return radar_calls.size() == 1 && radar_calls[0] == "nearest 64" && standin_calls.empty(); }
bool called(const char* what) {
    for (const standin_call& c : standin_calls)
        if (c.what == what) return true;
    return false;
}
bool radar(const lines& expected) { return radar_calls == expected; }
bool posted(const char* text, int kind) {
    for (const radio_post& p : radio_posts)
        if (p.text == text && p.kind == kind) return true;
    return false;
}

TEST_F(CraftKeys, EveryRowDoesItsActionUnderItsCondition) {
    craft_record* c = nullptr;
    auto none = [] {};
    auto log_on = [] { qvtest::start_log(); };
    auto as_client = [] {
        qvtest::start_log();
        multiplayer_program = true;
        network_client = 1;
    };
    auto with_target = [&] { target(2); };
    // The officer of station 1 (the tractor's report), alive with this duty.
    std::unique_ptr<PERSON_CLASS> officer;
    auto station_officer = [&](int duty) {
        officer = std::make_unique<PERSON_CLASS>();
        officer->state = person_active;
        officer->duty = int16_t(duty);
        *gamer->person_slot(1) = officer->handle();
    };
    const key_case cases[] = {
        {"Esc local", 1, with_target, [] { return chat_state == 12 && radar_calls.empty(); }},
        {"Esc client", 1, [] { multiplayer_program = true; network_client = 1; }, [] { return chat_state == 2; }},
        // Engages and steps the store selection (the HUD's tests cover the
        // steps; a carrier without launch tubes has nothing to choose).
        {"Backspace", 14, none,
         [] {
             craft_record& carrier = *craft_record_at(0);
             return engaged(carrier) == 1 && carrier.targets()[0].store_slot == 255;
         }},
        {"Tab", 15, none, [] { return target_list_timer == 4000; }},
        {"T", 20, none, [] { return player_hud_settings().radar_on == 1; }},
        {"Y", 21, none, [] { return radar({"nearest 8", "nearest 64"}); }},
        {"U", 22, none, [] { return radar({"nearest 18", "nearest 16", "nearest 64"}); }},
        {"U found", 22, [] { radar_finds = {18}; }, [] { return radar({"nearest 18", "nearest 64"}); }},
        {"O", 24, none, [] { return radar({"nearest 34", "nearest 2", "nearest 64", "nearest 64"}); }},
        {"P no target", 25, none, [] { return radio_posts.empty(); }},
        {"P", 25, with_target, [] { return priority_list_contains(craft_record_at(2)) && posted("SYS_PRIORITY_TARGET_ADDED", 4); }},
        {"[", 26, [] { set_map_zoom_exp(*craft_record_at(0), 25); }, [] { return map_zoom_exp(*craft_record_at(0)) == 26; }},
        {"[ at top", 26, [] { set_map_zoom_exp(*craft_record_at(0), 26); }, [] { return map_zoom_exp(*craft_record_at(0)) == 26; }},
        {"]", 27, [] { set_map_zoom_exp(*craft_record_at(0), 11); }, [] { return map_zoom_exp(*craft_record_at(0)) == 10; }},
        {"] at bottom", 27, [] { set_map_zoom_exp(*craft_record_at(0), 10); }, [] { return map_zoom_exp(*craft_record_at(0)) == 10; }},
        {"Enter", 28, none, [] { return fire_primary_request == 1; }},
        {"G", 34, none, quiet},
        {"H", 35, [] { hud_label_flags = 7; }, [] { return hud_label_flags == 0; }},
        {"J without an EMD", 36, none, [] { return !(craft_record_at(0)->event_bits & 0x80) && quiet(); }},
        // The jump key on a surface: the climb out is offered only above the craft's
        // ceiling (4,267.2 for the carrier's class), measured on the height
        // coordinate, and never to a carrier with its engines unpowered.
        {"Shift+9 on a surface, the carrier unpowered", 110,
         [] {
             craft_record_at(0)->region = region_handle(1);
             craft_record_at(0)->set_position(vec3d(0, 0, 5000));
         },
         [] { return radio_posts.empty() && quiet(); }},
        {"Shift+9 on a surface below the ceiling", 110,
         [] {
             gamer->power[19] = 5;
             craft_record_at(0)->region = region_handle(1);
             craft_record_at(0)->set_position(vec3d(0, 9000, 3000));
             craft_record_at(0)->cruise_altitude = -1.0f;
         },
         [] { return posted("TRANSIT_RTS_TOO_LOW", 4) && !posted("MAINLOOP_RETURN_TO_SPACE", 13); }},
        {"Shift+9 on a surface above the ceiling", 110,
         [] {
             gamer->power[19] = 5;
             craft_record_at(0)->region = region_handle(1);
             craft_record_at(0)->set_position(vec3d(0, 100, 5000));
             craft_record_at(0)->cruise_altitude = 400;
         },
         [] { return posted("MAINLOOP_RETURN_TO_SPACE", 13) && !posted("TRANSIT_RTS_TOO_LOW", 4); }},
        {"K", 37, none, [] { return radar({"nearest 64", "nearest 64"}); }},
        {"L", 38, none, [] { return radar({"nearest 3", "nearest 64", "nearest 64"}); }},
        {";", 39, [] { gun_power_level(*craft_record_at(0)) = 3; },
         [] { return gun_power_level(*craft_record_at(0)) == 2; }},
        {"; at bottom", 39, [] { gun_power_level(*craft_record_at(0)) = 0; },
         [] { return gun_power_level(*craft_record_at(0)) == 0; }},
        {"'", 40, [] { gun_power_level(*craft_record_at(0)) = 3; },
         [] { return gun_power_level(*craft_record_at(0)) == 4; }},
        {"' at top", 40, [] { gun_power_level(*craft_record_at(0)) = 10; },
         [] { return gun_power_level(*craft_record_at(0)) == 10; }},
        {"\\ lock", 43, with_target, [] { return target_lock(*craft_record_at(0)) == 1; }},
        {"\\ unlock", 43, [&] { target(2); target_lock(*craft_record_at(0)) = 1; },
         [] { return target_lock(*craft_record_at(0)) == 0; }},
        {"\\ vehicle", 43, [&] { use(33); target(2); }, [] { return target_lock(*craft_record_at(33)) == 0; }},
        {"extra key", 86, with_target, [] { return target_lock(*craft_record_at(0)) == 1; }},
        {"X", 45, with_target, [] { return !craft_record_at(0)->craft_target || craft_record_at(0)->targets().empty(); }},
        {"V", 47, none, [] { return player_hud_settings().focus == 2 && player_hud.display_selected == 2; }},
        {"N", 49, [] { nav_display_on(*craft_record_at(0)) = 0; },
         [] { return player_hud_settings().focus == 1 && nav_display_on(*craft_record_at(0)) == 1; }},
        {"N again", 49, [] { active_display(*craft_record_at(0)) = 1; nav_page(*craft_record_at(0)) = 2; },
         [] { return nav_page(*craft_record_at(0)) == 3; }},
        {". probe page", 52, [] { active_display(*craft_record_at(0)) = 1; nav_page(*craft_record_at(0)) = 3; },
         [] { return selected_probe_slot(*craft_record_at(0)) == 1 && radar({"nearest 64"}); }},
        {", probe page", 51, [] { active_display(*craft_record_at(0)) = 1; nav_page(*craft_record_at(0)) = 3; },
         [] { return int8_t(selected_probe_slot(*craft_record_at(0))) == -1; }},
        {"M", 50, with_target, [] { return speed_match_target == head_handle(craft_record_at(2)); }},
        {"M again", 50, [&] { target(2); speed_match_target = head_handle(craft_record_at(2)); },
         [] { return !speed_match_target; }},
        {"/", 53, none, [] { return radar({"ahead", "nearest 64"}); }},
        {"Space", 57, [] { fire_secondary_latch = 1; },
         [] { return fire_secondary_request == 1 && fire_secondary_latch == 0; }},
        {"F2", 60, none, [] { return view_mode != -1; }},
        {"F1 slot 2", 59, [] { craft_record_at(0)->slot_state = 2; view_mode = -1; }, [] { return view_mode == -1; }},
        {"F7 nothing", 65, none, [] { return radar({"nearest 8", "nearest 64"}); }},
        {"F8", 66, none, [] { return radar({"nearest 18", "nearest 16", "nearest 64"}); }},
        {"NumLock", 69, none, [] { return posted("MAINLOOP_PAUSED", 2); }},
        {"NumLock client", 69, [] { multiplayer_program = true; network_client = 1; },
         [] { return !posted("MAINLOOP_PAUSED", 2); }},
        {"keypad 5", 76, [] { camera_distance = 9.0f; camera_yaw = 5; },
         [] { return camera_distance == 2.0f && camera_yaw == 0 && camera_pitch == 0 && camera_roll == 0; }},
        {"Shift+Esc client", 101, [] { multiplayer_program = true; network_client = 1; },
         [] { return online_lists_opened == 1 && radar_calls.empty(); }},
        {"Shift+Esc local", 101, none, [] { return chat_state == 0; }},
        {"Shift+W", 117, none, quiet},
        {"Shift+T", 120, none, [] { return player_hud_settings().radar_on == 1; }},
        {"Shift+H", 135, [] { craft_record_at(0)->hud_colour = 7; }, [] { return craft_record_at(0)->hud_colour == 0; }},
        {"Shift+;", 139, [] { pta_power_level(*craft_record_at(0)) = 1; },
         [] { return pta_power_level(*craft_record_at(0)) == 0; }},
        {"Shift+'", 140, [] { pta_power_level(*craft_record_at(0)) = 10; },
         [] { return pta_power_level(*craft_record_at(0)) == 10; }},
        {"Shift+' steps", 140, [] { pta_power_level(*craft_record_at(0)) = 5; },
         [] { return pta_power_level(*craft_record_at(0)) == 6; }},
        {"Shift+\\", 143, none, [] { return key_hud.region_detail == 1; }},
        {"Shift+X fighter", 145, [&] { use(1); }, [] { return radar({"nearest 64"}); }},
        {"Shift+X carrier", 145, none, [] { return radar({"cycle 0", "nearest 64"}); }},
        {"Shift+V", 147, none, [] { return player_hud_settings().vdd_on == 1; }},
        {"Shift+N", 149, [] { nav_display_on(*craft_record_at(0)) = 0; },
         [] { return nav_display_on(*craft_record_at(0)) == 1; }},
        {"Shift+N off", 149, [] { nav_display_on(*craft_record_at(0)) = 1; },
         [] { return nav_display_on(*craft_record_at(0)) == 0; }},
        {"Alt+W without log", 217, none, quiet},
        {"Alt+W client", 217, [&] { as_client(); craft_record_at(0)->armour = 1000; },
         [] { return craft_record_at(0)->armour == 1000; }},
        {"Alt+W", 217, [&] { log_on(); craft_record_at(0)->armour = 1000; },
         [] { return craft_record_at(0)->armour < 1000; }},
        // The exit asks for the on-foot body's class, which this world
        // lacks: the player stays aboard and no body is launched.
        {"Alt+E", 218, none,
         [] { return dynamics_player_craft() && dynamics_player_craft() != craft_record_at(66); }},
        {"Alt+R", 219, none, [] { return active_screen == 11 && radar_calls.empty(); }},
        {"Alt+T bridge", 220, [] { view_mode = 0; },
         [] { return active_screen == 19 && posted("ZRV88DTO", 4) && radar_calls.empty(); }},
        {"Alt+T elsewhere", 220, [] { view_mode = 1; }, [] { return active_screen != 19 && radar_calls.empty(); }},
        {"Alt+Y", 221, none, quiet},
        {"Alt+P", 225, perscan_init_sections, [] { return perscan_active() && perscan_shown == 0 && radar_calls.empty(); }},
        {"Alt+S", 231, [&] { use(1); }, [] { return view_mode == view_mode_tactical_map; }},
        {"Alt+S carrier", 231, none,
         [] {
             const bool open = view_mode == view_mode_tactical_map;
             return posted("ZRV88BTO", 4) ? !open : posted("ZRV88CTO", 4) && open;
         }},
        {"Alt+D", 232,
         [] {
             world_import.radio_message_post = radio_message_post;
             restart_import.player_craft = [] { return player_craft; };
         },
         [] {
             // Docking with no target: the crew asks for one.
             const bool asked = !radio_posts.empty() && radio_posts.back().text == msgtree_lookup("ZRV81KFO");
             world_import.radio_message_post = nullptr;
             restart_import.player_craft = nullptr;
             return asked && radar_calls.empty();
         }},
        {"Alt+H", 235,
         [] {
             world_import.radio_message_post = radio_message_post;
             restart_import.player_craft = [] { return player_craft; };
         },
         [] {
             // The hyperspace drive is not aboard.
             const bool refused = posted(msgtree_lookup("TRANSIT_MISSING_HSD"), 0);
             world_import.radio_message_post = nullptr;
             restart_import.player_craft = nullptr;
             return refused;
         }},
        {"Alt+X", 245, none, quiet},
        {"Alt+C", 246, none, [] { return active_screen == 17 && posted("ZRV83ICM", 4); }},
        {"Alt+M", 250, none, [] { return active_screen == 10; }},
        {"Alt+/ client", 253, [&] { as_client(); target(2); }, [] { return craft_record_at(2)->race != 10; }},
        {"Alt+/", 253, [&] { qvtest::start_log(); target(2); }, [] { return craft_record_at(2)->race == 10; }},
        {"Alt+F1", 259, none, quiet},
        {"Alt+Shift+S", 331, log_on, [] { return tacops_hold; }},
        {"Alt+Shift+S client", 331, as_client, [] { return !tacops_hold; }},
        {"Alt+Shift+D", 332, [] { qvtest::start_log(); }, [] { return radar_calls.size() == 1; }},
        {"Alt+Shift+G", 334, log_on, [] { return called("spawn_formation 1"); }},
        {"Alt+Shift+G client", 334, as_client, [] { return !called("spawn_formation 1"); }},
        {"Alt+Shift+J", 336, none, quiet},
        {"Ctrl+Q", 416,
         [] {
             qvtest::start_log();
             log_level = 2;
             saves_before = save_game_calls;
             player_state_hooks.save_game_image = save_game_take;
         },
         // The save game lands under the game folder (the test's own).
         [] {
             return save_game_calls == saves_before + 1 && !posted("SYS_SAVE_FAILED", 4) &&
                    std::filesystem::exists(std::filesystem::path(game_folder) / "save" / "player.sav");
         }},
        {"Ctrl+Q no log", 416, [] { saves_before = save_game_calls; }, [] { return save_game_calls == saves_before; }},
        {"Ctrl+R", 419, [] { craft_record_at(0)->reactor_on = 1; }, [] { return craft_record_at(0)->reactor_on == 0; }},
        {"Ctrl+R fighter", 419, [&] { use(1); }, [] { return craft_record_at(1)->reactor_on == 1; }},
        {"Ctrl+T", 420, none, [] { return key_hud.turrets_auto == 1 && posted("ZRV87PTO", 4); }},
        {"Ctrl+T fighter", 420, [&] { use(1); }, [] { return key_hud.turrets_auto == 0; }},
        {"Ctrl+P", 425, with_target,
         [] {
             return designated_target == head_handle(craft_record_at(2)) && posted("SYS_TARGET_DESIGNATED", 4) &&
                    designation_timer_of(*craft_record_at(2)) == 300000;
         }},
        {"Ctrl+P no target", 425, none, [] { return !designated_target; }},
        {"Ctrl+A", 430, [] { craft_record_at(0)->autopilot = 1; }, [] { return craft_record_at(0)->autopilot == 0; }},
        {"Ctrl+S", 431, none, [] { return called("shockwave"); }},
        {"Ctrl+F", 433, with_target, [] { return craft_record_at(0)->state == 7; }},
        {"Ctrl+H", 435, [] { key_hud.hud_display_mode = 7; }, [] { return key_hud.hud_display_mode == 0; }},
        {"Ctrl+J", 436, [] { stick_rolls = 0; }, [] { return stick_rolls == 1; }},
        {"Ctrl+K", 437, log_on, [] { return key_hud.debug_display == 6; }},
        {"Ctrl+K client", 437, as_client, [] { return key_hud.debug_display == 0; }},
        {"Ctrl+L", 438, [] { qvtest::start_log(); key_hud.debug_display = 6; }, [] { return key_hud.debug_display == 0; }},
        {"Ctrl+Z", 444, none, quiet},
        // The tractor: without the asset's tractor system nothing locks, which
        // the station-1 officer reports when he is alive at his post; a
        // second C lets the tow go.
        {"C", 46, [&] { target(2); station_officer(duty_code::on_station); },
         [] { return !craft_record_at(0)->tow_target && posted("MAINLOOP_TRACTOR_FAIL", 0); }},
        {"C officer away", 46, [&] { target(2); station_officer(duty_code::none); },
         [] { return !craft_record_at(0)->tow_target && !posted("MAINLOOP_TRACTOR_FAIL", 0); }},
        {"C no officer", 46, with_target,
         [] { return !craft_record_at(0)->tow_target && !posted("MAINLOOP_TRACTOR_FAIL", 0); }},
        {"C towing", 46, [] { craft_record_at(0)->tow_target = head_handle(craft_record_at(3)); },
         [] { return !craft_record_at(0)->tow_target && !posted("MAINLOOP_TRACTOR_FAIL", 0); }},
        {"Ctrl+C", 446, [] { craft_record_at(0)->cloak_state = 2; }, [] { return craft_record_at(0)->cloak_state != 2; }},
        // Off, the key asks the cloak to engage through its own checks: a
        // carrier without the cloaking system stays visible.
        {"Ctrl+C no cloak system", 446, none, [] { return craft_record_at(0)->cloak_state == 0; }},
        {"Ctrl+C towing", 446, [] { craft_record_at(0)->tow_target = head_handle(craft_record_at(3)); },
         [] { return posted("MAINLOOP_CLOAK_AND_TRACTOR", 0); }},
        {"Ctrl+V", 447, [] { fps_display = 0; }, [] { return fps_display == 1; }},
        {"Ctrl+N", 449, none, [] { return key_hud.region_detail == 1; }},
        // Ctrl+E on a surface: a flying craft lands 5,000 ahead on the ground
        // there; a landed one lifts off and follows its waypoints.
        {"Ctrl+E flying", 418,
         [] {
             craft_record* c = craft_record_at(0);
             c->region = region_handle(1);
             c->maneuver = 2;
             c->set_position(vec3d(100, 200, 900));
             world_import.planet_surface_height = [](const region*, double x, double, float* h) {
                 *h = float(x / 100);
                 return true;
             };
         },
         [] {
             const craft_record* c = craft_record_at(0);
             const vec3d ahead = c->transform.axis(0);
             const vec3d p = c->landing_point;
             world_import.planet_surface_height = nullptr;
             return c->state == 15 && c->order == 12 && c->autopilot == 1 &&
                    std::fabs(p.x - (100 + 5000 * ahead.x)) < 1e-3 && std::fabs(p.y - (200 + 5000 * ahead.y)) < 1e-3 &&
                    std::fabs(p.z - p.x / 100) < 1e-3;
         }},
        {"Ctrl+E landed", 418,
         [] {
             craft_record* c = craft_record_at(0);
             c->region = region_handle(1);
             c->maneuver = 1;
             c->landed = 1;
             c->state = 14;
         },
         [] {
             const craft_record* c = craft_record_at(0);
             return c->state == 6 && c->autopilot == 1;
         }},
        // Ctrl+M only on a surface with the autopilot off (the hold's
        // values: CtrlMHoldsTheHeightAboveTheGroundOrLetsGo).
        {"Ctrl+M in space", 450, [] { craft_record_at(0)->cruise_altitude = 50; },
         [] { return craft_record_at(0)->cruise_altitude == 50; }},
        {"Ctrl+M autopilot", 450,
         [] {
             craft_record_at(0)->region = region_handle(1);
             craft_record_at(0)->cruise_altitude = 50;
             craft_record_at(0)->autopilot = 1;
         },
         [] { return craft_record_at(0)->cruise_altitude == 50; }},
        {"Ctrl+M surface", 450,
         [] {
             craft_record_at(0)->region = region_handle(1);
             craft_record_at(0)->cruise_altitude = 50;
         },
         [] { return craft_record_at(0)->cruise_altitude == -1.0f; }},
        {"Ctrl+F4 client", 462, as_client, [] { return !called("debug_spawn_cargo_field"); }},
        {"Ctrl+Shift+A", 530, none, [] { return craft_record_at(0)->autopilot == 3; }},
        {"Ctrl+Shift+G", 534, none, quiet},
        {"Ctrl+Alt+E", 618, none, [] { return posted("SYS_CONFIRM_EJECT", 8); }},
        {"Ctrl+Alt+E refused", 618, [] { transit_mode = 3; },
         [] { return !posted("SYS_CONFIRM_EJECT", 8); }},
        {"Ctrl+Alt+A", 630, none, [] { return posted("SYS_ACM_NOT_ACTIVE", 0); }},
        {"Ctrl+Alt+F client", 633, [&] { as_client(); target(2); craft_record_at(2)->owner_slot = -1; },
         [] { return !called("flee 26"); }},
        {"Ctrl+Alt+C", 646, none, [] { return posted("MAINLOOP_NO_ACM", 0); }},
        {"Ctrl+Alt+Shift+R", 719, none, quiet},
        {"Shift+9 planetfall", 110, [] {}, [] { return radar_calls.size() == 1; }},
    };
    for (const key_case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        c = craft_record_at(0);
        view_mode = -1;
        active_screen = 20;
        tacops_hold = false;
        mission_objectives.phase = 0;
        k.setup();
        standin_reset();
        standin_recording = true;
        radio_posts.clear();
        // The row's key, then K (which must still act unless the row ends the frame).
        key_inject(k.code);
        key_inject(37);
        craft_key_dispatch();
        EXPECT_TRUE(k.effect());
        if (program_log) qvtest::stop_log();
        log_level = 0;
        multiplayer_program = false;
        network_client = 0;
        EXPECT_TRUE(craft_key_has_row(k.code) || k.code == 110) << k.code;
    }
    (void)c;
}

// Ctrl+M on a surface: an altitude hold that is off takes the craft's height
// above the ground (ground below the sea counts as 0; no height when the
// craft is at or below it) and starts the altitude keys' countdown; one that
// is on goes off.
TEST_F(CraftKeys, CtrlMHoldsTheHeightAboveTheGroundOrLetsGo) {
    struct row {
        const char* name;
        float hold;     // before the key
        double z;       // the craft's height coordinate
        bool ground;    // the terrain knows the ground there
        float height;   // the ground's height
        float want;     // the hold after the key
        int32_t key_ms; // the altitude keys' countdown after the key
    } rows[] = {
        {"off, over the ground", -1.0f, 900, true, 150, 750, 1000},
        {"off, over the sea bed", -1.0f, 120, true, -40, 120, 1000},
        {"off, no ground known", -1.0f, 300, false, 0, 300, 1000},
        {"off, on the ground", -1.0f, 150, true, 150, -1.0f, 1000},
        {"off, below the ground", -1.0f, 100, true, 150, -1.0f, 1000},
        {"on", 400, 900, true, 150, -1.0f, 0},
        {"on at 0", 0, 900, true, 150, -1.0f, 0},
    };
    static float ground_height = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        craft_record& c = use(0);
        c.region = region_handle(1);
        c.set_position(vec3d(100, 200, r.z));
        c.cruise_altitude = r.hold;
        flight_state.altitude_key_ms = 0;
        ground_height = r.height;
        if (r.ground)
            world_import.planet_surface_height = [](const region*, double, double, float* h) {
                *h = ground_height;
                return true;
            };
        else
            world_import.planet_surface_height = [](const region*, double, double, float*) { return false; };
        press({450});
        world_import.planet_surface_height = nullptr;
        EXPECT_FLOAT_EQ(c.cruise_altitude, r.want);
        EXPECT_EQ(flight_state.altitude_key_ms, r.key_ms);
    }
}

// A quick save the disk refuses (here a file where the save folder should
// be) leaves the profile and the save game as they were and says so.
TEST_F(CraftKeys, AQuickSaveTheDiskRefusesIsToldOnScreen) {
    qvtest::TempDir dir;
    dir.write("save", "a file where the save folder should be");
    const std::string kept_folder = game_folder;
    game_folder = dir.str();
    player_state_hooks.save_game_image = save_game_take;
    qvtest::start_log();
    log_level = 2;
    radio_posts.clear();
    press({416});
    EXPECT_TRUE(posted("SYS_SAVE_FAILED", 4));
    EXPECT_EQ(qvtest::read_file(dir.path() / "save"), "a file where the save folder should be");
    game_folder = kept_folder;
    log_level = 0;
}

TEST_F(CraftKeys, TestModeAltXDestroysOrBringsBackOnlyAnObjectWithModelAndRegion) {
    test_mode = true;
    craft_record& t = target(2);
    t.life = life_vanished;
    t.region = {};
    press({245});
    EXPECT_EQ(t.life, life_vanished);
    EXPECT_TRUE(called("repair"));
    test_mode = false;
}

}  // namespace
