#include "game/main_loop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"
#include "effects/effects.h"
#include "frontend/frontend.h"
#include "game/campaign.h"
#include "game/client_script.h"
#include "game/command_line.h"
#include "game/craft_keys.h"
#include "game/crew_steps.h"
#include "game/onfoot_keys.h"
#include "game/flight_control.h"
#include "game/key_queue.h"
#include "game/main_menu.h"
#include "game/mp_client_screens.h"
#include "game/redraw.h"
#include "game/shell.h"
#include "game/ship_keys.h"
#include "game/startup.h"
#include "hud/hud.h"
#include "multiplayer/multiplayer.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

int periodic_counters[periodic_counter_count] = {};
float tick_ramp = 0;
int tenth_counter = 0;
int blink_bit = 1;
int blink_on = 0;
uint32_t (*loop_clock)() = elapsed_ms;

namespace {

constexpr int minute_ms = 60000;
constexpr int campaign_step_ms = 12000;
// Where the first eight periodic counters wrap.
constexpr int counter_wrap[8] = {500, 250, 200, 150, 350, 300, 400, 2500};

int tenth_sub_counter = 0;
// Four display timers (three flash timers of the command interface, then the
// priority-target cycle) and the flag byte whose bits they clear.
int display_timers[4] = {};
uint8_t display_timer_flags = 0;

void count_down_display_timers() {
    for (int i = 0; i < 4; ++i) {
        if (display_timers[i] == 0) continue;
        display_timers[i] -= frame_ms;
        if (display_timers[i] <= 0) {
            display_timers[i] = 0;
            display_timer_flags &= uint8_t(~(1u << i));
        }
    }
}

void advance_game_clock() {
    int step = tick_ms;
    while (clock_catch_up != 0) {
        if (clock_catch_up < tick_ms / 2) {
            clock_catch_up = 0;
        } else {
            clock_catch_up -= tick_ms / 4;
            step -= tick_ms / 4;
        }
        break;
    }
    game_clock_ms += step;
    minute_countdown -= step;
    while (minute_countdown < 0) {
        ++minute_counter;
        minute_countdown += minute_ms;
        if (log_level > 3) log_printf("About To Process Minute Event\n");
        events_fire_due(minute_event_queue, minute_counter);
        if (log_level > 3) log_printf("Minute Event Successfully Processed\n");
    }
    events_fire_due(timed_event_queue, game_clock_ms);
}

}  // namespace

void main_loop_enter() {
    consumed_ms = real_ms = 0;
    tenth_sub_counter = 0;
    loop_exit_state = 0;
    frame_end_ms = loop_clock();
    tick_ms = frame_ms = 100;
}

bool frame_tick_step() {
    // A whole tick of lag ticks: "<=" so that frames of exactly 100 ms run game
    // time at full speed instead of every other frame.
    if (consumed_ms + tick_ms > real_ms) return false;
    real_ms = consumed_ms + (real_ms - consumed_ms - tick_ms) % tick_ms + tick_ms;
    consumed_ms += tick_ms;
    world_tick();
    return true;
}

void frame_measure() {
    uint32_t now = loop_clock();
    frame_ms = int(now - frame_end_ms);
    frame_end_ms = now;
    real_ms += frame_ms;
    tick_ms = 100;
    blink_bit = 1 << ((minute_countdown / 100) % 16);
    blink_on = minute_countdown % 750 > 600 ? 1 : 0;
}

int ms_to_next_tick() {
    int since = int(loop_clock() - frame_end_ms);
    int due = consumed_ms + tick_ms - (real_ms + since);
    return due > 0 ? due : 0;
}

// The carrier's power is rebalanced whenever its budget went negative.
void power_balance_check() {
    if (gamer && static_cast<int16_t>(gamer->power_balance()) < 0) gamer->balance_power();
}

void world_tick() {
    ++world_tick_count;
    // 1.-3. The particles' focus, the missions, the fighters' crews, the
    // carrier's power and its queued missiles.
    if (gfx && gfx->isD3D()) zrFastParticleManager::instance()->clearFocus();
    mission_objectives_step();
    if (in_game) {
        crew_life_warnings();
        power_balance_check();
        carrier_fire_queued_missiles();
    }
    // 4.-5. Trail markers and update marks (no transition sequence runs yet).
    world_tick_marks(tick_ms, false);
    // 6. The periodic counters.
    for (int i = 0; i < 10; ++i) periodic_counters[i] += tick_ms;
    periodic_counters[10] += tick_ms + tick_ms / 16;
    // 7. The marked regions and the manned craft records.
    world_tick_updates(tick_ms);
    // 8.
    for (int i = 0; i < 8; ++i)
        if (periodic_counters[i] > counter_wrap[i]) periodic_counters[i] -= counter_wrap[i];
    tick_ramp = tick_ramp + 0.01f < 1.0f ? tick_ramp + 0.01f : 1.0f;
    // 9.-10.
    advance_game_clock();
    // 11. The campaign clock and the carrier's checks. The single-player
    // program runs the step without the client's clock synchronisation and
    // docking tests, and sounds the klaxon before the carrier checks.
    if (in_game || !multiplayer_program) {
        campaign_countdown -= tick_ms;
        if (campaign_countdown < 0) {
            campaign_due = 1;
            campaign_countdown += campaign_step_ms;
            const bool docked = player_craft && (player_craft->state_bits & state_docked);
            if (!multiplayer_program || (campaign_enabled && !docked)) campaign_step();
        }
        if (multiplayer_program) {
            carrier_systems_tick();
            red_alert_klaxon();
        } else {
            red_alert_klaxon();
            carrier_systems_tick();
        }
        // What the command state's officers had to say this tick.
        crew_messages_take();
    }
}

void pump_mp_tick() {
    if (!network_client) return;
    uint32_t now = loop_clock();
    if (int(now - frame_end_ms) <= 100) return;
    consumed_ms += 100;
    if (gamer && player_craft) world_tick();
    mp_process_messages(100);
    frame_end_ms = now;
}

namespace {
bool t_message = false;
}

void radar_sweep_step(int ms) {
    const int32_t before = radar_sweep_ms;
    radar_sweep_ms -= ms;
    // Each sweep rebuilds the contact list of a planet surface.
    const region* r = player_craft ? region_from_handle(player_craft->region) : nullptr;
    if (before > radar_sweep_rebuild_ms && radar_sweep_ms <= radar_sweep_rebuild_ms && r && r->surface_kind != 0 &&
        view_mode != view_mode_tactical_map)
        contact_list_invalidate();
    if (radar_sweep_ms < 0) radar_sweep_ms = radar_sweep_period_ms;
}

int proximity_beep_ms = 0;

float proximity_beep_step(int ms) {
    dynamic* craft = player_craft;
    if (!craft || craft->is_person() || (craft->state != 2 && craft->state != 3) || view_mode == 31 ||
        view_mode == 32)
        return proximity_beep_silent;
    proximity_beep_ms = proximity_beep_ms > ms ? proximity_beep_ms - ms : 0;
    if (proximity_beep_ms > 0) return proximity_beep_silent;
    const auto* target = static_cast<const object_core*>(head_resolve(craft->target));
    if (!target) return proximity_beep_silent;
    // How far the craft's hull is from the target's: the beep quickens as
    // the two close.
    const vec3d offset = vec3d_sub(target->position, craft->position);
    const double centres = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    const double distance = std::max(0.0, centres - double(target->radius) - double(craft->radius));
    if (distance >= proximity_beep_reach) return proximity_beep_silent;
    proximity_beep_ms = int(distance / 25.0) + 50;
    // The lateral axis points to the craft's right.
    const double right = centres > 0 ? vec3d_dot(offset, craft->transform.axis(1)) / centres : 0.0;
    const float pan = float(std::clamp(right, -1.0, 1.0));
    sound_play("BEEP11.WAV", nullptr, nullptr, pan, 1.0f, 0);
    return pan;
}

int main_loop_frame() {
    // 1.-2.
    if (!g2d_frame_is_open()) g2d_frame_open();
    if (loop_exit_state >= 2 && loop_exit_state <= 4) return 0;
    // 3.
    frame_tick_step();
    // 4.
    if (in_game) {
        if (active_screen != screen_3d_view) {
            if (active_screen == screen_commlink && screen_message[0] == 'T') t_message = true;
            g2d_frame_close();
            loop_exit_state = frontend_dispatch();
            g2d_frame_open();
            if (loop_exit_state == 0 && active_screen == screen_3d_view && gamer && gamer->status != 0 &&
                gamer->status != 1)
                loop_exit_state = network_client ? 4 : 2;
        }
        if (loop_exit_state == 1 || loop_exit_state == 2 || loop_exit_state == 4) return 0;
        bool no_world = world_slot == -1 && !network_client && in_game;
        if (no_world || !player_craft) {
            if (active_screen != screen_3d_view) return 1;
            g2d_frame_close();
            world_restart();
            // The save game's loader names the profile whose world runs; a
            // world built from the scenario runs for the configured profile
            // (else the loop would build it again every frame).
            if (world_slot == -1 && !network_client && in_game && player_craft) {
                const int profile = config.playerProfile();
                world_slot = profile >= 0 && profile <= 9 ? profile : 0;
            }
            g2d_frame_open();
            // The new world's player: the profile keys, then what the
            // front end left to do in the 3D view.
            gamer_store_profile();
            apply_pending_navigation();
            jettison_cargo_pod();
            const craft_record* rec = craft_record_of(player_craft);
            if (!player_craft || (rec && rec->slot_state == slot_aboard)) {
                loop_exit_state = network_client ? 4 : 2;
                return 0;
            }
        }
        // A front-end visit or a launch request puts the craft into space
        // beside its station.
        if (const int exit = config.exitOption(); exit & 3) {
            config.setExitOption(exit & ~3);
            mp_clear_docked();
            launch_from_station(false, 0);
        }
        if (loop_exit_state != 0) return 0;
        if (active_screen != screen_3d_view) return 1;
        if (t_message && gamer && gamer->status == 0) {
            t_message = false;
            active_screen = 1;
            return_screen = screen_3d_view;
        }
        // 8.
        update_craft_availability();
        fleet_cc_check();
    }
    // 5.
    if (network_client) {
        mp_process_messages(frame_ms);
        if (!player_craft) return 0;
        // A client that draws nothing (-console: a test's or a bot's player)
        // would start its next frame at once and spin a core; it waits for
        // its next world tick as the dedicated server's step does, at most
        // as long, so the server's messages are still read as promptly.
        if (console_mode) mp_wait_for_next_tick();
    }
    // 6.
    // The single-player program also counts as a "dedicated server" (only a
    // network client clears it): what decides the drawing is a renderer that
    // is not the console's.
    if (!(gfx && console_mode)) pump_messages();
    if (in_game && gfx && !console_mode) Redraw_The_World();
    // 7.
    if (in_game) {
        count_down_display_timers();
        target_list_timer = target_list_timer > frame_ms ? target_list_timer - frame_ms : 0;
        tow_arrival_check();
        // A test client's scripted keys of the frame.
        if (network_client) client_script_frame();
        // The keys, then flight control, unless the craft is left alone.
        if (player_craft && player_craft->state != 12) {
            const craft_record* own = craft_record_of(player_craft);
            if (own && own->kind_body) on_foot_key_dispatch();
            else craft_key_dispatch();
            if (craft_record* rec = craft_record_of(player_craft)) player_flight_control(*rec, frame_ms);
        }
        if (loop_exit_state == 1 || loop_exit_state == 2 || loop_exit_state == 4) return 0;
        off_station_warning();
        screen_flash_level = screen_flash_level > frame_ms ? screen_flash_level - frame_ms : 0;
        radar_sweep_step(frame_ms);
    }
    // 8.
    tenth_sub_counter -= frame_ms;
    if (tenth_sub_counter <= 0) {
        tenth_sub_counter += 100;
        ++tenth_counter;
    }
    // 9.
    if (in_game) {
        // 9.1: the transition sequence's steps. A process that draws nothing
        // (a dedicated server) runs them too: a loss sequence it started
        // must end, or every later jump would wait on it.
        transit_update(frame_ms);
        end_of_game_checks();
        // 9.5: what the player's craft meets among its region's locations.
        if (gfx && !console_mode && transit_mode == 0) transit_proximity_warnings();
        // 9.6: the threats at the player were shown; the next tick counts
        // them anew (the weapon-kind flags after the three counts stay).
        if (craft_record* own = craft_record_of(player_craft))
            threat_fire_count(*own) = threat_missile_count(*own) = threat_lock_count(*own) = 0;
        proximity_beep_step(frame_ms);
    }
    // 10.
    frame_measure();
    // 11.
    if (in_game && player_craft) {
        // Pictures unused for a while are let go.
        bitmap_age(frame_ms, false);
        asteroid_fields_age(frame_ms, false);
    } else if (multiplayer_program && !in_game) {
        mp_process_messages(frame_ms);
    }
    // A process without a craft of its own (a dedicated server showing its
    // map) gives the map the next key itself; the map's leave ends the loop.
    if (!in_game && tacops_region) {
        const int code = key_next_code();
        tacops_handle_key(code, key_next_char());
        if (tacops_leave_pending) {
            loop_exit_state = 1;
            return 0;
        }
    }
    // 12.
    g2d_frame_close();
    return 1;
}

int main_loop() {
    main_loop_enter();
    // A game starts with empty object lists (a save game's load refills them).
    command_lists_clear();
    planet_texture_cache_clear();
    t_message = false;
    while (main_loop_frame()) {
    }
    if (g2d_frame_is_open()) g2d_frame_close();
    return loop_exit_state;
}

mp_host_hook_table main_loop_mp_hooks() {
    mp_host_hook_table hooks{};
    hooks.main_loop = main_loop;
    hooks.start_world = [] {
        active_screen = screen_3d_view;
        return_screen = screen_3d_view;
        // The server's world starts on its scenario; its tactical map shows
        // the region of the server's overview.
        world_restart();
        view_mode = 32;
        tacops_region = region_find("MP_PROCONZ");
        tacops_enter();
    };
    hooks.flush_world = [] { world_flush(); };
    hooks.pump_messages = [] { pump_messages(); };
    hooks.ms_to_next_tick = ms_to_next_tick;
    // The players' "Online" list: a popup of the command interface.
    hooks.open_list = [](const char* title, const std::vector<std::string>& rows) {
        popup_menu_close_all();
        // Each column made plain: a name cannot forge rows or colours.
        std::string text = popup_text_plain(title);
        for (const std::string& row : rows) {
            text += '|';
            size_t start = 0;
            for (size_t tab = row.find('\t'); ; tab = row.find('\t', start)) {
                text += popup_text_plain(std::string_view(row).substr(start, tab == std::string::npos ? tab : tab - start));
                if (tab == std::string::npos) break;
                text += '\t';
                start = tab + 1;
            }
        }
        popup_menu_open(nullptr, popup_menu_new(3), text.c_str(), scene_mouse_x(), scene_mouse_y(), true, false);
        // The list is built anew each frame while it stays open: the log
        // says it when it first opens and whenever its players change (the
        // first five columns: slot, ids, race, career and name).
        static std::string said;
        std::string players = title;
        for (const std::string& row : rows) {
            size_t end = 0;
            for (int column = 0; column < 5 && end != std::string::npos; ++column) end = row.find('\t', end ? end + 1 : 0);
            players += '|' + row.substr(0, end);
        }
        if (log_level > 1 && players != said) {
            std::string line = text;
            std::replace(line.begin(), line.end(), '\t', ' ');
            log_printf("Popup list: %s\n", line.c_str());
        }
        said = players;
    };
    hooks.chat_add_line = chat_add_line;
    // The browser screen shows the server list anew on its next refresh.
    hooks.mpbrowse_notify_changed = mpbrowse_notify_changed;
    mp_client_hooks_fill(hooks);
    return hooks;
}

void main_loop_reset() {
    radar_sweep_ms = radar_sweep_period_ms;
    proximity_beep_ms = 0;
    consumed_ms = real_ms = 0;
    frame_ms = tick_ms = 100;
    frame_end_ms = 0;
    game_clock_ms = 0;
    minute_countdown = minute_ms;
    minute_counter = 0;
    campaign_countdown = campaign_step_ms;
    campaign_due = campaign_enabled = 0;
    campaign_reset();
    clock_catch_up = 0;
    for (int& c : periodic_counters) c = 0;
    tick_ramp = 0;
    tenth_counter = 0;
    tenth_sub_counter = 0;
    loop_exit_state = 0;
    loop_clock = elapsed_ms;
    off_station_warned = false;
}
