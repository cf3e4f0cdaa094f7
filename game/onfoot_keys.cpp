// The on-foot key dispatcher and its key tables (see onfoot_keys.h).
#include "game/onfoot_keys.h"

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/chat_input.h"
#include "game/command_line.h"
#include "game/craft_keys.h"
#include "game/key_queue.h"
#include "game/key_rows.h"
#include "game/ship_keys.h"
#include "game/startup.h"
#include "scene/scene.h"
#include "world/world.h"

int station_key_block_ms = 0;
int foot_mouse_wheel = 0;

namespace {

using namespace keys;

constexpr int onfoot_tick_ms = 100;

// The player's body and its on-foot state.
dynamic* me() { return player_craft; }
person_foot_state& person() { return person_state(*player_craft); }

// What the keys read of the body's items: its item manager (a body made
// without one carries and holds nothing).
zrItemMgr* manager() { return item_manager_of(*me()); }
int hand_item() {
    const zrItemMgr* m = manager();
    return m ? m->current_item() : -1;
}
bool carries(int item) {
    const zrItemMgr* m = manager();
    return m && m->has_item(item);
}
bool item_ready(int item) {
    const zrItemMgr* m = manager();
    return m && m->has_item(item) && m->ready;
}
// Steps the held item's fire mode (the manager plays the mode sound).
void next_fire_mode() {
    if (zrItemMgr* m = manager()) m->next_fire_mode();
}

// The person's HUD keys need the DIE display: the DIE mode on in vision mode 1.
bool die_display() { return fp_die_mode(*me()) && me()->vision_mode == 1; }
bool die_off() { return !fp_die_mode(*me()); }
bool worn_item_in_hand() {
    const int item = hand_item();
    return item >= 24 && item <= 28;
}
bool afloat() { return me()->is_afloat(); }
bool networked() { return !local_game(); }

// ---- the key rows ----

flow radar_step() {
    if (die_display()) radar_mode_key();
    else person().person_radar_step = uint8_t((person().person_radar_step + 1) % 4);
    return flow::next;
}

flow use_ahead() {
    switch (key_radar.interactive_ahead ? key_radar.interactive_ahead() : 0) {
        case 2: player_use_station(); break;
        case 3: player_use_jump_pad(); break;
        default: break;
    }
    return flow::next;
}

flow display_level_or_range(int step) {
    if (die_display()) return step > 0 ? radar_range_down() : radar_range_up();
    if (fp_die_mode(*me())) return flow::next;
    uint8_t& level = person().person_display_level;
    if (step < 0 && level > 0) --level;
    if (step > 0 && level < 3) ++level;
    return flow::next;
}

// Shift+Esc: the players online on a client; in a local game with the program
// log open, back to the craft the person came from.
flow shift_esc() {
    if (client()) return online_list();
    if (!local_game() || !program_log) return flow::next;
    if (dynamic* launcher = dynamic_resolve(me()->home)) {
        rec()->craft_target = head_handle(launcher);
        transit_player_dock();
    }
    return flow::end;
}

flow muzzle_teleport() {
    if (object_core* o = fp_weapon_muzzle(*me())) rec()->craft_target = head_handle(o);
    player_teleport_to_target();
    return flow::end;
}

// Test mode's Alt+Y: one unit on the view target, else the person's target,
// else the body itself, which takes it even with the damage switch of "-i".
flow test_hit_y() {
    if (!test_mode || multiplayer_program) return flow::next;
    object_core* t = dynamic_resolve(view_target);
    if (!t) t = target_core();
    if (t) {
        object_hit(t, 1, player_craft, "ALT-Y", false, false);
        return flow::next;
    }
    const bool off = damage_off_switch;
    damage_off_switch = false;
    me()->damage(1, player_craft, "ALT-Y", false, false);
    damage_off_switch = off;
    return flow::next;
}

template <flow (*act)()>
flow on_die() {
    return die_display() ? act() : flow::next;
}
flow vdd_on_foot() { return select_vdd(false); }
flow nav_on_foot() { return select_nav(false); }
flow previous_item() { return item(-1, true); }
flow next_item() { return item(1, true); }
flow previous_by_class() { return item_by_class(-1); }
flow next_by_class() { return item_by_class(1); }

const key_row onfoot_rows[] = {
    // Plain and Shift keys.
    {1, nullptr, esc},
    {15, nullptr, [] { tab(); return flow::end; }},
    {20, nullptr, radar_step},
    {22, on_foot, use_ahead},
    {24, nullptr, nothing},
    {25, nullptr, [] {
         if (has_target()) priority_add("BEEP03.WAV");
         return flow::end;
     }},
    {26, nullptr, [] { return display_level_or_range(-1); }},
    {27, nullptr, [] { return display_level_or_range(1); }},
    {45, nullptr, on_die<x_key>},
    {47, nullptr, on_die<vdd_on_foot>},
    {49, nullptr, on_die<nav_on_foot>},
    {50, nullptr, on_die<nav_on_foot>},
    {51, nullptr, on_die<previous_item>},
    {52, nullptr, on_die<next_item>},
    {53, nullptr, ahead},
    {57, nullptr, nothing},
    {59, nullptr, camera_view<1>},
    {60, nullptr, camera_view<2>},
    {61, nullptr, camera_view<3>},
    {62, nullptr, camera_view<4>},
    {63, nullptr, camera_view<5>},
    {64, nullptr, camera_view<6>},
    {66, nullptr, nothing},
    {67, nullptr, external_wide},
    {68, nullptr, external_far},
    {69, is_local, pause_prompt},
    {76, nullptr, camera_reset},
    {87, nullptr, followers},
    {101, nullptr, shift_esc},
    {135, nullptr, marker_label_step},
    {143, die_off, region_detail_flip},
    {151, nullptr, on_die<previous_by_class>},
    {152, nullptr, on_die<next_by_class>},
    // Alt keys.
    {216, nullptr, quit_key},
    {217, log_open, [] { return test_hit(1); }},
    {218, nullptr, nothing},
    {221, nullptr, test_hit_y},
    {224, nullptr, ingame_options},
    {231, nullptr, [] { tacops_enter(); return flow::next; }},
    {232, nullptr, muzzle_teleport},
    {234, profile_allowed, [] {
         profile_screen();
         return flow::end;
     }},
    {236, nullptr, center_input},
    {245, nullptr, test_destroy_or_restore_key},
    {246, nullptr, [] { return screen(17); }},
    {251, nullptr, music_back},
    {252, nullptr, music_forward},
    // Ctrl keys and combinations.
    {416, quick_save_allowed, quick_save},
    {418, nullptr, eject_prompt},
    {425, nullptr, [] {
         designate();
         return flow::end;
     }},
    {431, nullptr, nothing},
    {434, nullptr, screenshot},
    {435, nullptr, hud_display_step},
    {437, log_open, debug_display_down},
    {438, log_open, debug_display_up},
    {444, nullptr, [] {
         if (craft_record* c = rec(); c && die_display()) set_map_zoom_exp(*c, surface() ? 19 : 26);
         return flow::next;
     }},
    {447, nullptr, frame_rate_flip},
    {449, nullptr, region_detail_flip},
    {349, nullptr, night_vision_flip},
    {426, log_open, weather_down},
    {427, log_open, weather_up},
    {469, nullptr, nothing},
    {534, nullptr, nothing},
    {620, networked, tow_request_flip},
    {631, nullptr, nothing},
};

// Alt+Shift+S flips the tactical map's display pause (program log open) and
// leaves the loop either way.
bool tacops_pause_code(int code, flow& out) {
    if (code != 331) return false;
    if (log_open()) tacops_pause_flip();
    out = flow::end;
    return true;
}

// ---- the configured commands ----

// A command guarded by a repeat timer: true while the timer runs (the frame's
// command handling ends), else the timer starts.
bool timer_blocks(int n, float seconds) {
    if (command_timers[n] > 0) return true;
    command_timers[n] = seconds;
    return false;
}
bool timer_runs(int n) { return command_timers[n] > 0; }

// The posture is the record's (0 stand, 1 crouch, 2 prone, 3 jump, 8 prone dive).
void toggle_posture(int posture) { fp_set_posture(*me(), fp_posture(*me()) == posture ? 0 : posture); }

void die_mode_off() { fp_set_die_mode(*me(), false); }

// The item groups of Weapon 1, 2 and 3: the next carried item after the one
// in hand, or the group's first carried one.
const int group_1[] = {0, 1, 2, 3, 4};
const int group_2[] = {5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 23};
const int group_3[] = {12, 13, 14, 18, 19, 20, 21, 22};
void weapon_group(std::span<const int> group) {
    const int hand = hand_item();
    int at = -1;
    for (int i = 0; i < int(group.size()); ++i)
        if (group[size_t(i)] == hand) at = i;
    int pick = -1;
    for (int i = at + 1; at >= 0 && i < int(group.size()) && pick < 0; ++i)
        if (carries(group[size_t(i)])) pick = group[size_t(i)];
    for (int i = 0; i < int(group.size()) && pick < 0; ++i)
        if (carries(group[size_t(i)])) pick = group[size_t(i)];
    if (pick >= 0) fp_select_item(*me(), pick, -1);
}

const int grenade_items[] = {28, 27, 24, 25, 26};  // APM, flash, frag, smoke, proximity

// What a command does to the rest of the frame.
enum class command_flow { next, stop };

command_flow grenade(int item) {
    if (fp_die_mode(*me())) {
        die_mode_off();
        return command_flow::next;
    }
    if (timer_runs(8) || me()->life != life_active || afloat() || timer_runs(9)) return command_flow::next;
    // A grenade is taken, not drawn: the manager's selection marks it as
    // the item to throw, and it counts as in hand from then on.
    const bool in_hand = hand_item() == item || (manager() && me()->item_selection == item);
    if (!in_hand) {
        command_timers[9] = 1.0f;
        fp_select_item(*me(), item, -1);
        return command_flow::next;
    }
    if (!carries(item) || !item_ready(item)) return command_flow::next;
    // The fuse starts when the grenade is armed; the control step counts it down.
    me()->item_selection = item;
    if (me()->fuse_time == 0) me()->fuse_time = 5000;
    return command_flow::stop;
}

command_flow command_step(int id) {
    dynamic& body = *me();
    switch (id) {
        case 32:
            if (!worn_item_in_hand() && !menu_click_at_read) fp_throw_item(body, 0);
            break;
        case 45:
            if (timer_blocks(1, 1.0f)) return command_flow::stop;
            if (!afloat()) toggle_posture(1);
            break;
        case 46:
            if (timer_blocks(3, 1.0f)) return command_flow::stop;
            if (!afloat()) fp_set_posture(body, 3);
            break;
        case 47:
            if (timer_blocks(2, 1.0f)) return command_flow::stop;
            if (!afloat()) toggle_posture(2);
            break;
        case 49:
            if (timer_blocks(5, 1.0f)) return command_flow::stop;
            body.foot_value_1586 ^= 1;  // the run lock
            break;
        case 52: fp_gesture(body, 3, 1); break;
        case 53: fp_gesture(body, 6, 1); break;
        case 54: fp_gesture(body, 12, 1); break;
        case 55: fp_gesture(body, 9, 1); break;
        case 70:
            if (timer_runs(8)) return command_flow::stop;
            if (fp_die_mode(body)) die_mode_off();
            else fp_select_item(body, -1, -1);
            break;
        case 71: case 72: case 73:
            if (fp_die_mode(body)) die_mode_off();
            else if (!timer_runs(8)) weapon_group(id == 71 ? std::span<const int>(group_1)
                                                  : id == 72 ? std::span<const int>(group_2)
                                                             : std::span<const int>(group_3));
            break;
        case 74:
            if (!fp_die_mode(body)) {
                fp_set_die_mode(body, true);
                break;
            }
            if (timer_blocks(8, 0.5f)) return command_flow::stop;
            body.vision_mode = body.vision_mode >= 3 ? 1 : uint8_t(body.vision_mode + 1);
            sound_play("DIE_ON.WAV", nullptr, &body, 0, 1.0f, 0);
            break;
        case 75: case 76: case 77: case 78: case 79: return grenade(grenade_items[id - 75]);
        case 80:
        case 81:
            if (body.vision_mode == 1 && fp_die_mode(body)) break;
            if (timer_blocks(id == 80 ? 6 : 7, 1.0f)) return command_flow::stop;
            if (id == 80) player_fp_medikit();
            else player_fp_recharge_armor();
            break;
        case 82: player_fp_reload(); break;
        case 91:
            if (fp_die_mode(body)) die_mode_off();
            else if (!timer_runs(8) && !afloat()) {
                fp_set_die_mode(body, false);
                fp_select_item(body, 32, 0);
            }
            break;
        case 93:
            if (timer_blocks(0, 1.0f)) return command_flow::stop;
            next_fire_mode();
            break;
        case 94:
            if (timer_blocks(4, 1.0f)) return command_flow::stop;
            if (!afloat()) fp_set_posture(body, 8);
            break;
        default: break;
    }
    return command_flow::next;
}

// ---- the frame's steps ----

// The postures of the held keypad keys in the on-foot view, on the ground.
void held_postures() {
    if (view_mode != view_base_foot || !me()->landed) return;
    if (key_down(74) && command_timers[2] <= 0) {
        command_timers[2] = 1.0f;
        toggle_posture(2);
    }
    if (key_down(78) && command_timers[1] <= 0) {
        command_timers[1] = 1.0f;
        toggle_posture(1);
    }
    if (key_down(55) && command_timers[3] <= 0) {
        command_timers[3] = 1.0f;
        fp_set_posture(*me(), 3);
    }
}

bool number_key_down() {
    for (int code = 2; code <= 10; ++code)
        if (key_down(code)) return true;
    return false;
}

void drop_commands() {
    for (int id = config.nextCommand(); id != 0; id = config.nextPressedCommand()) {
    }
}

}  // namespace

bool on_foot_key_has_row(int code) { return find_row(onfoot_rows, code) != nullptr || code == 331; }

void on_foot_keys_reset() {
    station_key_block_ms = 0;
    foot_mouse_wheel = 0;
    menu_click_at_read = false;
}

void on_foot_key_dispatch() {
    dynamic* body = me();
    if (!body) return;
    // 1. A running station visit holds the keys (its cooldown afterwards
    // does not: that only refuses the next visit). The visit's clock is
    // stepped by the person's own update, once a frame, not here.
    if ((popup_menu_chain && chat_state == 1) || body->station_use != 0) {
        if (body->station_use != 0) station_key_block_ms = 2000;
        return;
    }
    // 2. And keeps them blocked for a while after it ended.
    if (station_key_block_ms > 0) {
        station_key_block_ms = station_key_block_ms > onfoot_tick_ms ? station_key_block_ms - onfoot_tick_ms : 0;
        if (station_key_block_ms != 0) return;
    }
    // 3. The key loop.
    if (key_loop({onfoot_rows, false, tacops_pause_code}) == loop_exit::taken) return;
    // 4. Held keys.
    if (!window_active() || view_mode == view_mode_tactical_map || popup_menu_chain) return;
    if (key_down(28) && !worn_item_in_hand()) fp_throw_item(*body, 0);
    held_postures();
    // 5. A number key taken by the throttle key keeps the commands bound to
    // the same keys quiet while it is held.
    if (number_key_held) {
        number_key_held = 0;
        if (number_key_down()) {
            number_key_held = 1;
            drop_commands();
        }
        return;
    }
    // 6.
    const platform::mouse_state& m = config.devices.mouse;
    foot_mouse_wheel = (m.buttons[1] & 0x80) || (m.buttons[2] & 0x80) ? 0 : config.mouseWheel();
    // 7.
    for (int id = config.nextCommand(); id != 0; id = config.nextPressedCommand())
        if (command_step(id) == command_flow::stop) return;
    // 8. A throw whose key was let go.
    if (body->fuse_time >= 1) fp_throw_item(*body, 1);
}
