// The fixture of the craft keys and the chat and order entry: the craft
// records on two regions (space and a planet surface), the player at the
// carrier, every stand-in recording, the radar operations replaced by a
// recorder, and the start values of the key, chat and prompt state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "multiplayer/multiplayer.h"
#include "player/player.h"
#include "scene/scene.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace keys_test {

inline dynamic* flown = nullptr;
// The radar calls in order: "nearest 34", "cycle 1", "ahead".
inline std::vector<std::string> radar_calls;
// The flags whose nearest search finds something (the others target nothing).
inline std::vector<int> radar_finds;
// What lies ahead of a person (0 none, 2 a station, 3 a jump pad).
inline int radar_interactive = 0;
// How often the players' "Online" list was opened.
inline int online_lists_opened = 0;

// The chat lines transmitted, with their recipient masks.
struct sent_chat {
    std::string text;
    uint32_t mask = 0;
};
inline std::vector<sent_chat> chat_sent() {
    std::vector<sent_chat> out;
    for (const mp_transmission& t : mp_transmissions) {
        mp_decoded d;
        if (mp_decode(t.wire.data(), int(t.wire.size()), d) != mp_decode_result::ok || d.message().type != 10) continue;
        const mpm_send_chat& m = d.as<mpm_send_chat>();
        out.push_back({m.text, uint32_t(m.mask)});
    }
    return out;
}

class KeysFixture : public ::testing::Test {
protected:
    enum : int { carrier_class, fighter_class, vehicle_class, person_class, class_total };

    void SetUp() override {
        // What a key saves (the quick save, the player log) lands in the
        // test's own folder, never in the folder the tests were started from.
        kept_game_folder = game_folder;
        game_folder = game_dir.str();
        // The computer's screens leave at once for the 3D view.
        fe_stand_in_player = [](int) { return int(screen_3d_view); };
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"Sol surface", "", "", "", ""};
        list[1].surface_kind = 3;
        list[2].names = {"NulSpace", "", "", "", ""};
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        objdef_table.assign(class_total, objdef{});
        objdef_table[carrier_class].max_speed = 1000;
        objdef_table[fighter_class].max_speed = 500;
        objdef_table[vehicle_class].max_speed = 100;
        objdef_table[person_class].class_type = 5;
        objdef_count = class_total;
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) {
            craft_record_setup(i);
            craft_record& c = *craft_record_at(i);
            c.objdef = c.core_def = objdef_handle(i == 0                ? carrier_class
                                                  : i >= 33 && i <= 48 ? vehicle_class
                                                  : i == 66            ? person_class
                                                                       : fighter_class);
            c.region = region_handle(0);
            c.flags |= object_is_dynamic;
            c.life = life_active;
            c.reactor_on = 1;
            c.power_store = 1000;
        }
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        use(0);
        dynamics_import.player_craft = [] { return flown; };
        player_hud = {};
        {
            const player_hud_settings_refs hud = player_hud_settings();
            hud.vdd_page = hud.focus = hud.vdd_on = hud.radar_on = 0;
        }
        ship_keys_reset();
        main_loop_reset();
        // A loss in an earlier test starts an end sequence that the view
        // follows: none runs on, and the view follows nothing.
        transit_mode = 0;
        transit_countdown = 0;
        // The cockpit view a fresh process starts in (a view key of an
        // earlier test leaves the external view on).
        camera_reset();
        craft_keys_reset();
        chat_input_reset();
        radio_messages_reset();
        radio_recording = true;
        // The radio steps whatever screen a key opens: no shell's view check.
        radio_hooks = {};
        popup_menus_reset();
        command_lists_clear();
        mp_clients_reset();
        mp_network_reset();
        mp_transmit_recording = true;
        chat_delete_all();
        online_lists_opened = 0;
        mp_host_hooks.open_list = [](const char* title, const std::vector<std::string>&) {
            if (std::string(title) == "Online") ++online_lists_opened;
        };
        mp_host_hooks.chat_add_line = chat_add_line;
        standin_reset();
        standin_recording = true;
        radar_calls.clear();
        radar_finds.clear();
        radar_interactive = 0;
        person_standins_reset();
        on_foot_keys_reset();
        clear_commands();
        key_radar = {[](int flags) {
                         radar_calls.push_back("nearest " + std::to_string(flags));
                         for (int f : radar_finds)
                             if (f == flags) return true;
                         return false;
                     },
                     [](int mode) { radar_calls.push_back("cycle " + std::to_string(mode)); },
                     [] { radar_calls.push_back("ahead"); },
                     [] {
                         radar_calls.push_back("interactive_ahead");
                         return radar_interactive;
                     }};
        key_flush();
        multiplayer_program = false;
        network_client = 0;
        dedicated_server = 0;
    }
    void TearDown() override {
        if (program_log) qvtest::stop_log();
        // A map a key opened shows a region of this test's world.
        tacops_state_reset();
        fe_stand_in_player = nullptr;
        key_flush();
        standin_recording = false;
        standin_reset();
        radio_messages_reset();
        popup_menus_reset();
        mp_clients_reset();
        mp_network_reset();
        chat_delete_all();
        mp_host_hooks.open_list = nullptr;
        mp_host_hooks.chat_add_line = nullptr;
        craft_keys_reset();
        on_foot_keys_reset();
        person_standins_reset();
        clear_commands();
        chat_input_reset();
        program_mode_reset();
        camera_reset();
        dynamics_import.player_craft = nullptr;
        player_craft = flown = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        objdef_table.clear();
        objdef_count = 0;
        gamer = nullptr;
        connect_free();
        main_loop_reset();
        game_folder = kept_game_folder;
    }
    qvtest::TempDir game_dir;
    std::string kept_game_folder;
    // The configured commands: no binding, nothing held, every timer run out.
    static void clear_commands() {
        std::memset(config.key_map, 0, sizeof config.key_map);
        std::memset(config.devices.keyboard, 0, sizeof config.devices.keyboard);
        for (float& t : command_timers) t = 0;
        number_key_held = 0;
    }
    static craft_record& use(int slot) {
        player_craft = flown = craft_record_at(slot);
        return *craft_record_at(slot);
    }
    // Makes `slot` the player's target; `follows` makes it take orders.
    static craft_record& target(int slot, bool follows = true) {
        craft_record& t = *craft_record_at(slot);
        if (follows) t.leader = head_handle(player_craft);
        craft_record_of(player_craft)->craft_target = head_handle(&t);
        return t;
    }
    // The recorded stand-in calls, in order.
    static std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const standin_call& c : standin_calls) out.push_back(c.what);
        return out;
    }
    // The open menus' titles, the chain's head first.
    static std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const popup_menu* m = popup_menu_chain; m; m = m->child) out.push_back(title_of(m));
        return out;
    }
    static std::string title_of(const popup_menu* m) {
        for (int i = 0; i < m->count; ++i)
            if (m->rows[size_t(i)].kind == popup_menu_item::kind_title) return m->rows[size_t(i)].text;
        return {};
    }
    // The texts of a menu's selectable rows in order.
    static std::vector<const popup_menu_item*> rows_of(const popup_menu* m) {
        std::vector<const popup_menu_item*> out;
        for (int i = 0; i < m->count; ++i)
            if (m->rows[size_t(i)].kind == popup_menu_item::kind_row) out.push_back(&m->rows[size_t(i)]);
        return out;
    }
    // n frames of the radio without a strip: messages step, show and retire.
    static void radio_frames(int n) {
        for (int i = 0; i < n; ++i) radio_messages_draw(0, 0, 0, 0);
    }
    // The texts of the radio posts since the last call.
    static std::vector<std::string> posts() {
        std::vector<std::string> out;
        for (const radio_post& p : radio_posts) out.push_back(p.text);
        radio_posts.clear();
        return out;
    }

    std::unique_ptr<uint8_t[]> gamer_bytes;
};

using lines = std::vector<std::string>;

}  // namespace keys_test
