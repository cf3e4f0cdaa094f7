// The key loop and the key actions both dispatchers of the game view share
// (see key_rows.h).
#include "game/key_rows.h"

#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/campaign.h"
#include "game/chat_input.h"
#include "game/command_line.h"
#include "game/craft_keys.h"
#include "game/flight_control.h"
#include "game/frontend.h"
#include "game/key_queue.h"
#include "game/main_loop.h"
#include "game/redraw.h"
#include "game/ship_keys.h"
#include "game/startup.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

namespace keys {

// Only the on-foot loop writes this, and it does so before it may clear popup_pending_click, so
// the click is still known to code that runs later in the pass.
bool menu_click_at_read = false;

// The first row with the code wins. The loop does not go on to a later row with the same code when
// that row's condition fails.
const key_row* find_row(std::span<const key_row> rows, int code) {
    for (const key_row& r : rows)
        if (r.code == code) return &r;
    return nullptr;
}

// ---- the player's craft and the game ----

craft_record* rec() { return craft_record_of(player_craft); }

// The page is masked to 0-7, so page 8 shares the cursor of page 0. The spare byte is static
// because a reference to it is returned.
uint8_t& page_cursor_of(int page) {
    static uint8_t spare;
    craft_record* c = rec();
    return c ? page_cursor(*c, page & 7) : spare;
}
object_core* target_core() {
    craft_record* c = rec();
    return c ? static_cast<object_core*>(head_resolve(c->craft_target)) : nullptr;
}
// Null when there is no target and also when the target is not a full object, so callers need one
// test before they use dynamic's members.
dynamic* target_full() {
    object_core* t = target_core();
    return t && t->is_full() ? t->as_dynamic() : nullptr;
}
void record(const std::string& what, const void* object) { standin_record(what.c_str(), object); }

// A game of this machine alone. The multiplayer program's `dedicated_server`
// starts set and only a client clears it, so a game of its own has it set
// too: what marks the dedicated server is that it runs no game (`in_game` 0).
bool local_game() { return !multiplayer_program || (!network_client && (in_game || !dedicated_server)); }
bool client() { return multiplayer_program && network_client; }
bool debug_allowed() { return program_log && !client(); }
bool surface() {
    const region* r = player_craft ? region_from_handle(player_craft->region) : nullptr;
    return r && r->surface_kind != 0;
}
bool vehicle() { return rec() && rec()->kind_vehicle; }
bool on_foot() { return rec() && rec()->kind_body; }
bool carrier() { return rec() && rec()->kind_carrier; }
bool in_hyperspace() { return rec() && rec()->transit; }
bool instant_action() { return gamer && gamer->instant_action; }
// Having no craft record counts as disabled, as does a life value other than 0x80.
bool disabled() { return !rec() || rec()->life != 0x80; }
// With the hook not installed the window counts as active.
bool window_active() { return !input_hooks.window_inactive || !input_hooks.window_inactive(); }

// The message key also names the voice file: a key SYS_X is spoken from SYS_X.WAV.
void speak(int channel, const char* key, int lifetime_ms) {
    const std::string voice = std::string(key) + ".WAV";
    radio_message_post(channel, msgtree_lookup(key), voice.c_str(), nullptr, lifetime_ms, 15, 4);
}
void notice(const char* key, const char* voice, int lifetime_ms, int kind) {
    radio_message_post(0, msgtree_lookup(key), voice, nullptr, lifetime_ms, 15, kind);
}
void prompt(const char* key, int kind) { radio_message_post(0, msgtree_lookup(key), "BEEP12.WAV", nullptr, 0, 271, kind); }
void play_on_craft(const char* name) { sound_play(name, nullptr, player_craft, 0, 1.0f, 0); }

void engage() {
    if (craft_record* c = rec(); c && !c->weapons_engaged) c->engage();
}
void nearest_chain(std::initializer_list<int> flags) {
    for (int f : flags)
        if (key_radar.nearest(f)) return;
}
void contact_list_stale() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

// ---- conditions ----

bool has_target() { return target_core() != nullptr; }
bool target_is_full() { return target_full() != nullptr; }
bool is_local() { return local_game(); }
bool is_client() { return client(); }
bool log_open() { return debug_allowed(); }
bool quick_save_allowed() { return local_game() && !instant_action() && program_log && log_level >= 2; }
bool profile_allowed() { return local_game() && !instant_action(); }

// ---- the key loop ----

namespace {

// Modifier codes that neither close the scanner nor the popup menus.
bool modifier(int code) {
    switch (code) {
        case 56: case 29: case 42: case 54: case 120: case 125: return true;
        default: return false;
    }
}

// Step 2 of the loop; true when the key is used up.
bool first_look(int code, bool craft) {
    if (code == 0) return false;
    if (craft) key_since_alt = 1;
    // The craft's scanner and menus also let Ctrl alone and Ctrl+G pass;
    // on foot only Ctrl+G keeps the menus open.
    const bool passes = modifier(code) || (craft && code == 429);
    // 429 is scan code 29 plus the 400 that Ctrl adds, and 434 is 34 plus 400. On foot 434 is not
    // let through here, so it closes the scanner below but is excluded from closing the menus.
    if (passes) return false;
    if (craft && code == 434) return false;
    if (perscan_shown) {
        perscan_shown = 0;
        if (craft) return true;
    }
    // A menu that has the focus stays open, because the key is about to be offered to it by
    // keys_to_popup_or_chat.
    if (chat_state == 0 && code != 434 && popup_menu_chain && !popup_menu_chain->focus) popup_menu_close_all();
    return false;
}

bool mouse_button_held() {
    const platform::mouse_state& m = config.devices.mouse;
    return (m.buttons[0] & 0x80) || (m.buttons[1] & 0x80);
}

}  // namespace

// Each pass offers a code to its takers in a fixed order: scanner and menus, popup or chat,
// tactical map, throttle digits, the program's view keys, the dispatcher's own codes, and last the
// table rows. A taker that uses the code up starts the next pass, so moving one changes which of
// them wins a shared key.
loop_exit key_loop(const loop_rules& rules) {
    for (;;) {
        int code = key_next_code();
        // A character is read on every pass, even with code 0, so typed text still reaches the
        // popup or chat before code 0 ends the loop. When first_look uses the key up, the
        // character read with it is dropped too.
        const int character = key_next_char();
        if (first_look(code, rules.craft)) continue;
        if (!rules.craft) menu_click_at_read = popup_pending_click;
        if (keys_to_popup_or_chat(code, character)) return loop_exit::taken;
        // The tactical map's answer replaces the code for the rest of the pass, and a 0 from it
        // ends the loop.
        if (tacops_region) code = tacops_handle_key(code, character);
        if (!rules.craft && !mouse_button_held()) popup_pending_click = false;
        if (code == 0) return loop_exit::left;
        // Keys 1..9 and 0 go to the throttle key; one it takes keeps the
        // on-foot commands bound to the same keys quiet while it is held.
        if (code >= 2 && code <= 11) {
            // Codes 2 to 11 become 0 to 9, so the 1 key passes 0 and the 0 key passes 9. Taken or
            // not, digits never reach the rows below.
            if (throttle_key(code - 2)) number_key_held = 1;
            continue;
        }
        if (program_view_key && program_view_key(code)) continue;
        // Starts as next, so a before_rows that takes the code without setting it lets the loop go
        // on.
        flow out = flow::next;
        if (rules.before_rows && rules.before_rows(code, out)) {
            if (out == flow::end) return loop_exit::left;
            continue;
        }
        const key_row* row = find_row(rules.rows, code);
        // A code without a row ends the loop, while a row whose condition fails only skips to the
        // next code.
        if (!row) return loop_exit::left;
        if (row->when && !row->when()) continue;
        // Without a craft record only code 1 may act, so the other actions are not run from here
        // with rec() null.
        if (!rec() && code != 1) continue;
        if (row->act() == flow::end) return loop_exit::left;
    }
}

// ---- actions ----

flow nothing() { return flow::next; }

flow night_vision_flip() {
    night_vision_on ^= 1;
    return flow::next;
}

flow weather_down() {
    weather_step_condition(-1);
    return flow::next;
}

flow weather_up() {
    weather_step_condition(1);
    return flow::next;
}

flow esc() {
    // A local game goes to chat state 11. Otherwise state 1 is set, unless state 10, the one
    // online_list sets, is already there.
    if (local_game()) chat_state = 11;
    else if (chat_state != 10) chat_state = 1;
    return flow::next;
}

flow tab() {
    // The first press only starts the timer; the target moves on when Tab is pressed again while
    // the timer is still above 0.
    if (target_list_timer > 0) {
        auto& list = save_globals.priority_targets;
        const platform::handle32 current = rec() ? rec()->craft_target : platform::handle32{};
        int at = -1;
        // If the target is listed twice, the last place counts, so the search below starts after
        // both.
        for (int i = 0; i < int(list.size()); ++i)
            if (current && list[size_t(i)] == current) at = i;
        int pick = -1;
        // Two passes make the list circular and skip empty slots. With A, empty, C and the target
        // A, the first pass picks C; with the target C it finds nothing and the second pass picks
        // A. With no listed target, at is -1 and the search starts at slot 0.
        for (int i = at + 1; i < int(list.size()) && pick < 0; ++i)
            if (list[size_t(i)]) pick = i;
        for (int i = 0; i < int(list.size()) && pick < 0; ++i)
            if (list[size_t(i)]) pick = i;
        if (pick >= 0 && rec()) rec()->craft_target = list[size_t(pick)];
    }
    target_list_timer = 4000;
    return flow::next;
}

flow priority_add(const char* voice) {
    target_list_push(2, target_full());
    notice("SYS_PRIORITY_TARGET_ADDED", nullptr, 500, 4);
    play_on_craft(voice);
    return flow::next;
}

// The region map's zoom: one power of two out or in, within the map's limits.
flow radar_range_up() {
    if (craft_record* c = rec()) set_map_zoom_exp(*c, hud_map_zoom_step(map_zoom_exp(*c), 1, surface()));
    return flow::next;
}

flow radar_range_down() {
    if (craft_record* c = rec()) set_map_zoom_exp(*c, hud_map_zoom_step(map_zoom_exp(*c), -1, surface()));
    return flow::next;
}

flow x_key() {
    craft_record* c = rec();
    // The waypoint case needs focus 1, navigation page 1 and an existing waypoint set; in every
    // other case the key goes to target_clear_key.
    if (player_hud_settings().focus == 1 && player_hud_settings().nav_page == 1 && c && c->waypoint_set()) record("waypoints_delete_current");
    else target_clear_key();
    return flow::next;
}

flow select_vdd(bool switch_on) {
    if (switch_on) player_hud_settings().vdd_on = 1;
    // While a page preview is up the key only ends the preview; focus and page stay as they were.
    if (key_hud.page_preview) {
        key_hud.page_preview = {};
        return flow::next;
    }
    player_hud.display_selected = 2;
    if (player_hud_settings().focus == 2) {
        // Scroll and cursor are reset for the page being left, so the index has to be taken before
        // the page number goes up.
        const int p = player_hud_settings().vdd_page & 7;
        key_hud.vdd_scroll[p] = page_cursor_of(p) = 0;
        player_hud_settings().vdd_page = key_hud.vdd_page_shown = uint8_t(player_hud_settings().vdd_page + 1);
    } else {
        player_hud_settings().focus = 2;
    }
    return flow::next;
}

flow select_nav(bool switch_on) {
    if (switch_on) player_hud_settings().nav_on = 1;
    player_hud.display_selected = 1;
    // The first press gives the navigation display the focus, and only further presses step its
    // page.
    if (player_hud_settings().focus == 1) ++player_hud_settings().nav_page;
    else player_hud_settings().focus = 1;
    return flow::next;
}

flow follow() {
    // The old match is cleared before anything is tested, which makes the key a toggle: pressing
    // it again on the same target ends the match. A target in transit, or none, also leaves it
    // cleared.
    const platform::handle32 before = speed_match_target;
    speed_match_target = {};
    craft_record* c = rec();
    dynamic* t = target_full();
    if (t && c && c->craft_target != before && !t->transit) speed_match_target = c->craft_target;
    return flow::next;
}

// The display with the focus decides what is stepped: targets, waypoints, the probe slot or the
// cursor of a visual-data page.
flow item(int step, bool foot) {
    const int mode = step < 0 ? 1 : 2;
    switch (player_hud_settings().focus) {
        case 0: key_radar.cycle(mode); break;
        case 1:
            if (foot) {
                if (player_hud_settings().nav_page == 0) key_radar.cycle(mode);
            } else if (player_hud_settings().nav_page == 3) {
                // The cast wraps the slot within a byte: one step back from 0 gives 255, not -1.
                // The page cursor below wraps the same way.
                player_hud_settings().probe_slot = uint8_t(player_hud_settings().probe_slot + step);
            } else if (player_hud_settings().nav_page == 1) {
                if (waypoint_set* set = rec() ? rec()->waypoint_set() : nullptr) {
                    if (step < 0) waypoint_set_previous(*set);
                    else set->advance();
                }
            } else {
                key_radar.cycle(mode);
            }
            break;
        case 2: {
            const int p = player_hud_settings().vdd_page & 7;
            // This tests the unmasked page number, while the cursor is indexed by the masked one.
            if (player_hud_settings().vdd_page == 1) key_radar.cycle(mode);
            else page_cursor_of(p) = uint8_t(page_cursor_of(p) + step);
            break;
        }
        default: break;
    }
    return flow::next;
}

flow item_by_class(int step) {
    const int focus = player_hud_settings().focus;
    if (focus == 0 || (focus == 1 && player_hud_settings().nav_page == 0)) {
        // The step is not used for targets: both directions make the same cycle call, and only the
        // scroll position below follows its sign.
        key_radar.cycle(3);
    } else if (focus == 2) {
        if (carrier() && player_hud_settings().vdd_page == 5) return flow::next;
        // Page 1 cycles the target and then also scrolls; on a carrier, page 5 has already
        // returned with nothing changed.
        if (player_hud_settings().vdd_page == 1) key_radar.cycle(3);
        const int p = player_hud_settings().vdd_page & 7;
        key_hud.vdd_scroll[p] = uint8_t(key_hud.vdd_scroll[p] + step);
        // The cursor goes back to the top because the scroll has moved to another place.
        page_cursor_of(p) = 0;
    }
    return flow::next;
}

flow ahead() {
    key_radar.ahead();
    return flow::next;
}

// The view number is a template argument so that each view is a plain function without parameters,
// as key_row::act requires.
template <int n>
flow camera_view() {
    camera_select_cockpit_view(n);
    return flow::next;
}
// The header only declares the template, so each view that a key table in another source file
// names must be instantiated here.
template flow camera_view<1>();
template flow camera_view<2>();
template flow camera_view<3>();
template flow camera_view<4>();
template flow camera_view<5>();
template flow camera_view<6>();

flow external_wide() {
    camera_set_external_view(0, 8, 2.0f);
    return flow::next;
}

flow external_far() {
    camera_set_external_view(5, 8, 2.0f);
    return flow::next;
}

flow pause_prompt() {
    radio_message_post(0, msgtree_lookup("MAINLOOP_PAUSED"), nullptr, nullptr, 0, 15, 2);
    return flow::next;
}

flow camera_reset() {
    camera_distance = 2.0f;
    camera_yaw = camera_pitch = camera_roll = 0;
    return flow::next;
}

// Steps the view through the objects led by the player's craft. A view target with another leader
// is dropped first; then a current target that the player leads is shown at once, and otherwise
// the region's object list is walked.
flow followers() {
    const craft_record* c = rec();
    if (!c) return flow::next;
    const platform::handle32 me = head_handle(player_craft);
    if (dynamic* v = dynamic_resolve(view_target); v && v->leader != me) view_target = {};
    dynamic* t = target_full();
    if (!view_target && t && t->leader == me) {
        view_target = c->craft_target;
        camera_set_external_view(5, 2, 2.0f);
        return flow::next;
    }
    region* r = region_from_handle(c->region);
    if (r) {
        platform::handle32 first, next;
        bool after = false;
        // Finds the first follower and the one after the current view target in a single walk.
        // With followers A, B, C and B in view, next becomes C; with C in view, next stays empty
        // and the view returns to A. With no followers the view target ends up empty.
        for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
            if (d->leader != me) continue;
            const platform::handle32 h = head_handle(d);
            if (!first) first = h;
            // Tested before after is set, so the follower now in view is not taken as its own
            // successor.
            if (after && !next) next = h;
            if (h == view_target) after = true;
        }
        view_target = next ? next : first;
    }
    if (view_target) {
        // In the external view the follower also becomes the craft's target; from another view
        // this press only switches the camera.
        if (view_mode == view_external) rec()->craft_target = view_target;
        else camera_set_external_view(0, 2, 2.0f);
    }
    return flow::next;
}

flow online_list() {
    chat_state = 10;
    return flow::next;
}

flow marker_label_step() {
    // Steps through 0 to 7, so as bits it runs through every combination of three label flags.
    hud_label_flags = (hud_label_flags + 1) % 8;
    return flow::next;
}

flow region_detail_flip() {
    key_hud.region_detail ^= 1;
    return flow::next;
}

flow quit_key() {
    if (view_submode == submode_tactical) return flow::next;
    // Prompt kind 1 is used only in a local game with the program log open at level 2 or higher. A
    // program that is neither client nor local game gets no prompt.
    if (client()) prompt("MAINLOOP_QUIT?", 18);
    else if (local_game()) prompt("MAINLOOP_QUIT?", program_log && log_level >= 2 ? 1 : 18);
    return flow::next;
}

flow test_hit(int units) {
    // The view target comes first, then the craft's target; with neither, the player's own craft
    // takes the damage.
    object_core* t = dynamic_resolve(view_target) ? static_cast<object_core*>(dynamic_resolve(view_target)) : target_core();
    if (t) object_hit(t, units, player_craft, "ALT-W", false, false);
    else if (player_craft) player_craft->damage(units, player_craft, "ALT-W", false, false);
    return flow::next;
}

// This function hides the global one of the same name inside the namespace, so the call has to
// name the global scope.
flow ingame_options() {
    return_screen = 20;
    ::ingame_options(0);
    return flow::next;
}

flow profile_screen() {
    active_screen = 25;
    return flow::next;
}

flow center_input() {
    input_center();
    return flow::next;
}

flow screen(int n) {
    set_screen(n, nullptr, 20);
    // Ending the loop leaves the remaining key codes queued while the screen changes.
    return flow::end;
}

flow music_back() {
    music_previous();
    return flow::next;
}

flow music_forward() {
    music_next();
    return flow::next;
}

flow quick_save() {
    // The save game is written by the profile that carries it: both or neither.
    if (!save_profile()) notice("SYS_SAVE_FAILED", "BEEP12.WAV", 5000, 4);
    return flow::next;
}

flow eject_prompt() {
    // The prompt appears only when the eject call, made with false, returns true.
    if (transit_player_eject(false)) prompt("SYS_CONFIRM_EJECT", 8);
    return flow::next;
}

flow designate() {
    dynamic* t = target_full();
    // Only a full object can be designated; for anything else there is no notice or sound either.
    if (!t) return flow::next;
    designation_timer_set(*t, 300000);
    designated_target = head_handle(t);
    notice("SYS_TARGET_DESIGNATED", nullptr, 500, 4);
    play_on_craft("USE_TDU.WAV");
    return flow::next;
}

flow screenshot() {
    request_screenshot();
    return flow::next;
}

flow hud_display_step() {
    key_hud.hud_display_mode = uint8_t((key_hud.hud_display_mode + 1) % 8);
    return flow::next;
}

flow debug_display_down() {
    // Going down from 0 is a case of its own because -1 % 7 is -1 in C++. The displays run from 0
    // to 6 in both directions.
    key_hud.debug_display = key_hud.debug_display == 0 ? 6 : key_hud.debug_display - 1;
    return flow::next;
}

flow debug_display_up() {
    key_hud.debug_display = (key_hud.debug_display + 1) % 7;
    return flow::next;
}

flow frame_rate_flip() {
    fps_display ^= 1;
    return flow::next;
}

flow tacops_pause_flip() {
    tacops_hold = !tacops_hold;
    return flow::next;
}

flow tow_request_flip() {
    record("tow_request_flag", rec());
    return flow::next;
}

namespace {

// A vanished object comes back only while it still has its model and region.
flow test_destroy_or_restore() {
    // The object in view is preferred over the craft's target, as in test_hit, but here the
    // player's own craft is never the fallback.
    dynamic* d = dynamic_resolve(view_target);
    if (!d) d = target_full();
    if (!d) return flow::next;
    if (d->life == 126 && d->model && d->region) d->life = 0x80;
    if (d->life == 0x80) d->destroy(d, false, "ALT-X");
    else record("repair", d);
    return flow::next;
}

}  // namespace

flow test_destroy_or_restore_key() {
    // The mode is tested inside the action, so outside test mode the key is still used up and the
    // loop goes on.
    return test_mode && !multiplayer_program ? test_destroy_or_restore() : flow::next;
}

}  // namespace keys
