// The craft key dispatcher and its key tables (see craft_keys.h).
#include "game/craft_keys.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/campaign.h"
#include "game/chat_input.h"
#include "game/command_line.h"
#include "game/flight_control.h"
#include "game/key_rows.h"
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

// Turns one pass of keyboard, mouse and controller commands into actions on the player's craft,
// the HUD and the screens. craft_key_dispatch runs the pass in a fixed order: the Alt tap, the
// mouse, the configured commands, then the key loop over craft_rows. Actions fetch the craft anew
// through rec() and report back with a flow value. Triggers are not fired here; they are left as
// request flags for other code to read. Target searches go through key_radar, a replaceable set of
// operations that craft_keys_reset puts back to the HUD's own.
uint8_t alt_was_down = 0;
// Zeroed when Alt goes down. If it is nonzero when Alt comes up, the press does not count as a
// tap.
uint8_t key_since_alt = 0;
// Raised by key 28, mouse button 0 and command 17. The dispatcher never lowers it; apart from
// craft_keys_reset, that is up to whoever reads it.
uint8_t fire_primary_request = 0;
// Lives for one pass: the dispatcher zeroes it first, so it is set afterwards only if a source
// asks again in that pass.
uint8_t fire_secondary_request = 0;
// Drops as soon as a pass has no secondary request from the mouse or a command; the key 57 row
// drops it directly.
uint8_t fire_secondary_latch = 0;
platform::handle32 designated_target;
craft_key_hud key_hud;
// Null until another part installs a handler, and not touched by craft_keys_reset.
bool (*program_view_key)(int code) = nullptr;

namespace {

using namespace keys;

// ---- actions named in the tables ----

flow radar_zoom_key() {
    // Each press steps the zoom down and wraps: 3, 2, 1, then 3 again.
    key_hud.radar_zoom = key_hud.radar_zoom == 1 ? 3 : uint8_t(key_hud.radar_zoom - 1);
    if (key_hud.radar_zoom == 0) key_hud.radar_zoom = 3;
    // Arriving at 1 also sets the map's zoom exponent, 18 on a surface and 25 in space, and turns
    // the navigation display to page 18. The page changes even when there is no craft to take the
    // exponent.
    if (key_hud.radar_zoom <= 1) {
        if (craft_record* c = rec()) set_map_zoom_exp(*c, surface() ? 18 : 25);
        player_hud_settings().nav_page = 18;
    }
    return flow::next;
}

flow vdd_pages() {
    key_hud.page_preview = {};
    player_hud_settings().vdd_on = 1;
    uint8_t& page = player_hud_settings().vdd_page;
    // The page steps only while this display already has the focus (2). Then 1 goes to 2, page 4
    // stays and flips the crew class it lists, and every other page goes to 1. Without the focus,
    // pages 1 and 2 stay as they are and others fall back to 1, so the first press merely brings
    // the display up.
    if (player_hud_settings().focus == 2) {
        if (page == 1) page = key_hud.vdd_page_shown = 2;
        else if (page == 4) {
            if (craft_record* c = rec()) crew_page_class(*c) ^= 1;
        }
        else page = key_hud.vdd_page_shown = 1;
    } else if (page != 1 && page != 2) {
        page = 1;
    }
    return flow::next;
}

flow lift_off() {
    craft_record* c = rec();
    if (!c) return flow::next;
    const bool taxiing = c->maneuver == 1;
    // A taxiing craft (maneuver 1) in flight mode 1 passes through mode 2 so that the next test
    // lets it go. Any craft not in mode 2 after this line stays down, as does a disabled one.
    if (taxiing && c->flight_mode == 1 && !disabled()) c->flight_mode = 2;
    if (c->flight_mode != 2 || disabled()) return flow::next;
    if (taxiing) c->flight_state |= 1;
    if (c->is_afloat()) c->position.y = 0;
    // From here the craft is back in flight mode 1 with no maneuver, and 4000 ms of lift-off are
    // left to run. Clearing key_state also undoes the toggle of key 70.
    c->liftoff_ms = 4000;
    c->flight_mode = 1;
    c->maneuver = 0;
    c->key_state = 0;
    return flow::next;
}

// Ctrl+M: the hold takes the craft's height above the ground (the ground
// below the sea counts as 0); a hold already on goes off.
flow altitude_hold() {
    craft_record* c = rec();
    if (!c) return flow::next;
    // A negative cruise_altitude means no hold, so 0 counts as a hold that is on.
    if (c->cruise_altitude >= 0) {
        c->cruise_altitude = -1.0f;
        return flow::next;
    }
    float ground = 0;
    const region* r = region_from_handle(c->region);
    // With no region, no height function or a failed lookup the ground is taken as 0, as it is for
    // the sea bed. At z 1200 over a bed at -300 the hold becomes 1200; over land at 200 it becomes
    // 1000.
    if (!(r && world_import.planet_surface_height &&
          world_import.planet_surface_height(r, c->position.x, c->position.y, &ground)) ||
        ground < 0)
        ground = 0;
    const double height = c->position.z - double(ground);
    // A craft at or below the ground gets no hold, but the 1000 ms key timer still starts.
    // Switching a hold off leaves that timer alone.
    if (height > 0) c->cruise_altitude = float(height);
    flight_state.altitude_key_ms = 1000;
    return flow::next;
}

flow lock_toggle() {
    craft_record* c = rec();
    if (!c) return flow::next;
    // An existing lock can be dropped without a target; only setting one needs a target.
    if (target_lock(*c)) target_lock(*c) = 0;
    else if (target_core()) target_lock(*c) = 1;
    return flow::next;
}

// Steps a power level (0..10) of the player's craft.
flow power_level_step(uint8_t& (*level)(craft_record&), int step) {
    // The sum is worked out as int before the clamp, so 0 - 1 gives -1 and is held at 0 instead of
    // wrapping to 255; 10 + 1 stays at 10.
    if (craft_record* c = rec()) level(*c) = uint8_t(std::clamp(level(*c) + step, 0, 10));
    return flow::next;
}

flow tractor() {
    craft_record* c = rec();
    if (!c) return flow::next;
    if (c->tow_target) {
        c->release_tow();
        return flow::next;
    }
    // Emptied first because the result is read back from this field: a handle in it after
    // engage_tractor() means that something was caught. Towing and cloaking exclude each other, so
    // a catch drops the cloak here, and cloak() refuses while a tow is on.
    c->tow_target = {};
    c->engage_tractor();
    if (c->tow_target) {
        c->cloak_off();
        return flow::next;
    }
    // The failure is the station-1 officer's report: only he, alive at his
    // post, tells the commander that nothing is within reach.
    const PERSON_CLASS* officer = gamer ? gamer->person(1) : nullptr;
    // On any craft but a carrier, or without that officer alive and on station, a failed attempt
    // passes silently.
    if (c->kind_carrier && officer && officer->is_alive() && officer->duty == duty_code::on_station)
        notice("MAINLOOP_TRACTOR_FAIL", nullptr, 250, 0);
    return flow::next;
}

flow jump() {
    craft_record* c = rec();
    if (!c) return flow::next;
    if (surface()) {
        // The refusals down to the career test are silent; only flying too low is explained to the
        // player. A carrier needs at least 5 units on system 3, and the career must be 0, 2 or 9.
        if (disabled() || c->kind_vehicle || is_towed(*c)) return flow::next;
        if (c->kind_carrier && gamer && gamer->system_power(3) < 5) return flow::next;
        if (gamer && gamer->career != 0 && gamer->career != 2 && gamer->career != 9) return flow::next;
        // The climb out needs the craft above its ceiling (on a surface the
        // third coordinate is the height).
        if (c->max_altitude() > c->position.z) {
            notice("TRANSIT_RTS_TOO_LOW", "BEEP01.WAV", 1000, 4);
            return flow::next;
        }
        prompt("MAINLOOP_RETURN_TO_SPACE", 13);
        return flow::next;
    }
    // In space a planetary target turns the jump into an offer of planetfall, unless a transit is
    // already under way. Everything else goes on to jump_key().
    if (object_core* t = target_core(); t && !c->transit && t->is_planetary_location()) {
        prompt("MAINLOOP_PLANETFALL", 12);
        return flow::end;
    }
    jump_key();
    return flow::next;
}

flow engines() {
    craft_record* c = rec();
    if (!c) return flow::next;
    // On a surface the key means land or take off for these three kinds. Other craft there, and
    // all craft in space, just have their engines switched.
    if (surface() && (c->kind_carrier || c->kind_fighter || c->kind_support)) {
        const bool landing = c->state == 15;
        // State 15 is the landing run that the other branch begins, so a second press calls it
        // off. A grounded craft (maneuver 1) takes off instead. Both end in state 6 with the
        // autopilot at 1.
        if (c->maneuver == 1 || landing) {
            if (!c->engines_on) c->engines_start();
            c->autopilot &= uint8_t(~3);
            // A craft still on its landing run is already in the air and needs no lift-off. The
            // call is qualified because this file has its own lift_off() for the key.
            if (!landing) {
                ::lift_off(*c);
                c->autopilot = 1;
            }
            c->state = 6;
        } else {
            // Down on the ground 5,000 ahead.
            vec3d point = vec3d_add(c->position, vec3d_scale(c->transform.axis(0), 5000.0f));
            float ground = 0;
            // If the ground height cannot be found, the point keeps the height it has 5,000 along
            // the craft's nose.
            const region* r = region_from_handle(c->region);
            if (r && world_import.planet_surface_height && world_import.planet_surface_height(r, point.x, point.y, &ground))
                point.z = ground;
            c->landing_point = point;
            c->order = 12;
            c->state = 15;
            c->autopilot = 1;
        }
    } else if (c->engines_on) {
        c->engines_stop();
    } else {
        c->engines_start();
    }
    return flow::next;
}

flow autopilot() {
    craft_record* c = rec();
    if (!c) return flow::next;
    // Bit 0 is the autopilot itself and bit 1 a mode that runs on top of it, so switching off
    // clears both.
    if (c->autopilot & 1) c->autopilot &= uint8_t(~3);
    else if (!disabled()) {
        if (!c->engines_on) c->engines_start();
        // Asked again because engines_start() may not have succeeded; without running engines the
        // autopilot stays off.
        if (c->engines_on) {
            c->autopilot |= 1;
            if (c->maneuver == 0) c->maneuver = 2;
        }
    }
    // During a landing run both bits are forced back on, so this key cannot take the craft off its
    // approach.
    if (c->state == 15) c->autopilot |= 3;
    return flow::next;
}

flow full_speed_or_stop() {
    craft_record* c = rec();
    if (!c) return flow::next;
    // The first argument is 4 for a craft with any speed, forward or backward, and 2 for one at
    // rest. The shockwave follows in both cases.
    player_set_shields(c->current_speed != 0 ? 4 : 2, 0);
    record("shockwave", c);
    if (player_craft) shockwave(*player_craft, vec3d(1.0, 1.0, 1.0), vec3d(1.0, 1.0, 1.0), true);
    return flow::next;
}

flow approach() {
    craft_record* c = rec();
    object_core* t = target_core();
    if (!c || !t) return flow::next;
    // Chooses the state that fits the target: 3 for a planetary location, 2 for a gate, 7 for
    // anything else. A craft with no maneuver gets 2, as in autopilot(), but neither the engines
    // nor the autopilot bits are touched.
    set_target(*c, t);
    if (c->maneuver == 0) c->maneuver = 2;
    if (t->is_planetary_location()) c->state = 3;
    else if (t->is_gate_location()) c->state = 2;
    else c->state = 7;
    return flow::next;
}

flow cloak() {
    // There is no null test here: the action relies on its row in craft_rows, whose test asks for
    // a carrier outside hyperspace.
    craft_record* c = rec();
    // Only the two settled states react, 2 by uncloaking and 0 by cloaking. In any other state the
    // press does nothing.
    if (c->cloak_state == 2) c->cloak_off();
    else if (c->cloak_state == 0) {
        if (c->tow_target) notice("MAINLOOP_CLOAK_AND_TRACTOR", nullptr, 250, 0);
        else c->cloak_on();  // with its own checks: the cloak system, its power and charge
    }
    return flow::next;
}

flow objectives_skip() {
    const int phase = mission_objectives.phase;
    const char* key = nullptr;
    int ms = 250;
    if (phase == 0 || phase == 4) key = "SYS_ACM_NOT_ACTIVE";
    else if (phase == 1) key = "SYS_ACM_NOT_IN_THEATRE";
    else if (phase == 3) key = "SYS_ACM_RESOLVED";
    else if (phase == 2) {
        // The permission is used up by the skip, so a second press finds it gone and gets the
        // refusal. Setting next_time to 0 before the tick makes the objectives due at once instead
        // of at their planned time.
        if (mission_objectives.skip_allowed) {
            mission_objectives.skip_allowed = 0;
            mission_objectives.next_time = 0;
            mission_objectives_tick();
        } else {
            key = "SYS_ACM_NO_SKIP";
            ms = 1000;
        }
    }
    if (key) notice(key, "BEEP01.WAV", ms, 0);
    return flow::next;
}

flow objectives_continue() {
    // Only a resolved objective (phase 3) moves on, by the same zeroed time and immediate tick as
    // in objectives_skip(). The other phases only explain why nothing happens.
    const int phase = mission_objectives.phase;
    if (phase == 0 || phase == 4) notice("MAINLOOP_NO_ACM", "BEEP01.WAV", 250, 0);
    else if (phase == 1 || phase == 2) notice("MAINLOOP_ACM_UNRESOLVED", "BEEP01.WAV", 250, 0);
    else if (phase == 3) {
        mission_objectives.next_time = 0;
        mission_objectives_tick();
    }
    return flow::next;
}

flow tow() {
    craft_record* c = rec();
    if (!c) return flow::next;
    // In a local game the request goes out only for career 0 and a craft that is not disabled.
    // Otherwise the key flips a standing request.
    if (local_game()) {
        if (gamer && gamer->career == 0 && !disabled()) tow_request();
        return flow::next;
    }
    return tow_request_flip();
}

flow turn_on_player() {
    dynamic* t = target_full();
    if (!t) return flow::next;
    // Race, leader, goal and target change together: the object leaves its formation and has the
    // player's craft as both goal and target.
    t->race = 10;
    t->leader = {};
    t->goal = head_handle(player_craft);
    set_target(*t, player_craft);
    contact_list_stale();
    return flow::next;
}

// Every active object of the player's region of class type 20, and every other
// active weapon (class flag 0x4000) but the player's own shots.
flow debug_destroy_region() {
    region* r = player_craft ? region_from_handle(player_craft->region) : nullptr;
    if (!r) return flow::next;
    // Collected first and destroyed afterwards, because the walk depends on each object's next
    // link, which destroy() may change.
    std::vector<dynamic*> doomed;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (d->life != life_active || d == player_craft) continue;
        const objdef* def = d->definition();
        const bool type_20 = def && def->class_type == 20;
        const bool weapon = def && (def->class_flags & 0x4000);
        if (type_20 || (weapon && dynamic_resolve(d->home) != player_craft)) doomed.push_back(d);
    }
    for (dynamic* d : doomed) d->destroy(nullptr, false, "debug command");
    contact_list_stale();
    return flow::next;
}

// The step is a template parameter so that each value yields a plain function that a table row can
// point to; nearest() does the same with its flags.
template <int n>
flow throttle_step() {
    if (craft_record* c = rec()) c->current_speed += n;
    return flow::next;
}
template <int flags>
flow nearest() {
    // The result is dropped here. Keys 65 and 66 call the operation directly because they turn the
    // camera only when a target was found.
    key_radar.nearest(flags);
    return flow::next;
}

bool not_vehicle_or_foot() { return !vehicle() && !on_foot(); }
bool not_vehicle() { return !vehicle(); }
// Also false without a craft, so the actions behind this test may use rec() without checking it.
bool slot_free() { return rec() && rec()->slot_state != 2; }

// The electromagnetic disruptor goes on or off; one too worn to work goes
// off again with a beep.
flow emd_switch() {
    craft_record* c = rec();
    if (!c || !c->has_emd()) return flow::next;
    // Bit 0x80 is the switch. It is flipped first and taken back if the device is too worn: an
    // efficiency of 20 fails, 21 stays on. Switching off needs no check.
    c->event_bits = uint8_t(c->event_bits ^ 0x80);
    if (!(c->event_bits & 0x80)) return flow::next;
    if (c->emd_efficiency() < 21) {
        c->event_bits = uint8_t(c->event_bits & ~0x80);
        play_on_craft("BEEP01.WAV");
    } else if (carrier()) {
        speak(8, "ZRV86STO", 500);
    }
    return flow::next;
}

// Each row holds a code, a test (nullptr for no condition) and an action. The code is the key's
// scan code plus 100 for Shift, 200 for Alt, 300 for Shift+Alt and 400 for Ctrl; from 500 up, Ctrl
// is combined with the others. So Ctrl+M, scan code 50, is 450. A new row must use the same sum
// and sit in the group it belongs to.
const key_row craft_rows[] = {
    // Plain keys.
    {1, nullptr, esc},
    {12, not_vehicle_or_foot, throttle_step<1>},
    {78, not_vehicle_or_foot, throttle_step<1>},
    {74, not_vehicle_or_foot, throttle_step<-1>},
    {14, nullptr, [] { engage(); hud_cycle_missile(false); return flow::next; }},
    {15, nullptr, tab},
    {19, nullptr, radar_zoom_key},
    {20, nullptr, [] { radar_mode_key(); return flow::next; }},
    {21, nullptr, nearest<8>},
    {22, nullptr, [] { nearest_chain({18, 16}); return flow::next; }},
    {23, nullptr, vdd_pages},
    {24, nullptr, [] { nearest_chain({34, 2, 64}); return flow::next; }},
    {25, has_target, [] { return priority_add("BEEP1.WAV"); }},
    {26, nullptr, radar_range_up},
    {27, nullptr, radar_range_down},
    {28, nullptr, [] { fire_primary_request = 1; return flow::next; }},
    {33, not_vehicle, lift_off},
    {34, nullptr, nothing},
    {35, nullptr, marker_label_step},
    {36, nullptr, emd_switch},
    {37, nullptr, nearest<64>},
    {38, nullptr, [] { nearest_chain({3, 64}); return flow::next; }},
    {39, nullptr, [] { return power_level_step(gun_power_level, -1); }},
    {40, nullptr, [] { return power_level_step(gun_power_level, 1); }},
    {43, not_vehicle, lock_toggle},
    {86, not_vehicle, lock_toggle},
    {45, nullptr, x_key},
    {46, nullptr, [] { return in_hyperspace() ? flow::end : tractor(); }},
    {47, nullptr, [] { return select_vdd(true); }},
    {49, nullptr, [] { return select_nav(true); }},
    {50, nullptr, follow},
    {51, nullptr, [] { return item(-1, false); }},
    {52, nullptr, [] { return item(1, false); }},
    {53, nullptr, ahead},
    {57, nullptr, [] {
         fire_secondary_request = 1;
         // Cleared by hand because the dispatcher's own latch check runs before the key loop and
         // cannot see a request made here.
         fire_secondary_latch = 0;
         return flow::next;
     }},
    {59, slot_free, camera_view<1>},
    {60, slot_free, camera_view<2>},
    {61, slot_free, camera_view<3>},
    {62, slot_free, camera_view<4>},
    {63, slot_free, camera_view<5>},
    {64, slot_free, camera_view<6>},
    {65, nullptr, [] {
         if (key_radar.nearest(8)) camera_set_external_view(5, 5, 2.0f);
         return flow::next;
     }},
    {66, nullptr, [] {
         // Flags 16 are tried only if 18 finds nothing, so a target from the first search is not
         // replaced by the second.
         if (key_radar.nearest(18) || key_radar.nearest(16)) camera_set_external_view(5, 5, 2.0f);
         return flow::next;
     }},
    {67, nullptr, external_wide},
    {68, nullptr, external_far},
    {69, is_local, pause_prompt},
    {70, nullptr, [] {
         craft_record* c = rec();
         if (c && c->has_guns() && !c->kind_vehicle) {
             // Turning the toggle on puts the craft in flight mode 0; turning it off leaves the
             // flight mode as it is.
             c->key_state ^= 1;
             if (c->key_state) c->flight_mode = 0;
         }
         return flow::next;
     }},
    {76, nullptr, camera_reset},
    {87, nullptr, followers},
    // Shift keys.
    {101, is_client, online_list},
    {117, nullptr, nothing},
    {120, nullptr, [] { player_hud_settings().radar_on ^= 1; return flow::next; }},
    {126, nullptr, [] { player_set_shields(3, 0); return flow::next; }},
    {127, nullptr, [] { player_set_shields(1, 0); return flow::next; }},
    {135, nullptr, [] {
         // Runs through 0 to 7, so colour 7 is followed by 0.
         if (craft_record* c = rec()) c->hud_colour = uint8_t((c->hud_colour + 1) % 8);
         return flow::next;
     }},
    {139, nullptr, [] { return power_level_step(pta_power_level, -1); }},
    {140, nullptr, [] { return power_level_step(pta_power_level, 1); }},
    {143, nullptr, region_detail_flip},
    {145, carrier, [] {
         for (target_slot& s : rec()->targets()) s.clear();
         if (player_hud_settings().focus == 1 && player_hud_settings().nav_page == 1) {
             nav_cancel_target();
         } else {
             if (!rec()->targets().empty()) rec()->targets()[0].clear();
             contact_list_stale();
             key_radar.cycle(0);
         }
         return flow::next;
     }},
    {147, nullptr, [] {
         key_hud.page_preview = {};
         player_hud_settings().vdd_on ^= 1;
         return flow::next;
     }},
    {149, nullptr, [] { player_hud_settings().nav_on ^= 1; return flow::next; }},
    {150, nullptr, [] { return screen(10); }},
    {151, nullptr, [] { return item_by_class(-1); }},
    {152, nullptr, [] { return item_by_class(1); }},
    // Alt keys.
    {216, nullptr, quit_key},
    {217, log_open, [] { return test_hit(5); }},
    {218, [] { return !in_hyperspace(); }, [] {
         // The distance from the start of the regions array is the region's index; -1 stands for
         // no region.
         const region* r = region_from_handle(rec()->region);
         player_exit_craft(r && regions ? int(r - regions) : -1, 0);
         return flow::next;
     }},
    {219, nullptr, [] { return !instant_action() ? screen(11) : flow::next; }},
    {220, nullptr, [] {
         if (view_mode != 0) return flow::end;
         speak(8, "ZRV88DTO", 500);
         return screen(19);
     }},
    {221, nullptr, nothing},
    {224, nullptr, ingame_options},
    {225, nullptr, [] {
         perscan_shown = !perscan_shown;
         // perscan_open() is left out in just one case: the display is being shown and a scan is
         // already active.
         if (!perscan_shown || !perscan_active()) perscan_open();
         return flow::next;
     }},
    {231, nullptr, [] {
         // A carrier must first get 5 units onto system 4 and otherwise only hears the refusal;
         // other craft enter without a power check.
         if (carrier()) {
             if (!rec()->ensure_power(4, 5)) {
                 speak(8, "ZRV88BTO", 500);
                 return flow::next;
             }
             speak(8, "ZRV88CTO", 500);
         }
         tacops_enter();
         return flow::next;
     }},
    {232, nullptr, [] {
         if (in_hyperspace()) play_on_craft("BEEP01.WAV");
         else if (!disabled()) transit_player_dock();
         return flow::end;
     }},
    {233, nullptr, nothing},
    {234, profile_allowed, profile_screen},
    {235, nullptr, [] { transit_hyperspace_request(); return flow::next; }},
    {238, nullptr, [] { return view_mode == 0 ? screen(18) : flow::end; }},
    {245, nullptr, test_destroy_or_restore_key},
    {246, nullptr, [] {
         speak(3, "ZRV83ICM", 500);
         return screen(17);
     }},
    {249, nullptr, [] {
         if (view_mode != 0 || !local_game() || !rec()) return flow::end;
         // System 6 must be brought to 5 units before the screen opens, with the region's name as
         // its text, or none if the region is not found.
         if (rec()->ensure_power(6, 5)) {
             const region* r = region_from_handle(rec()->region);
             set_screen(8, r ? r->name() : nullptr, 0);
             speak(4, "ZRV82ONO", 500);
         } else {
             speak(4, "ZRV82MNO", 1000);
         }
         return flow::end;
     }},
    {250, nullptr, [] { return screen(10); }},
    {251, nullptr, music_back},
    {252, nullptr, music_forward},
    {253, log_open, turn_on_player},
    {259, nullptr, nothing}, {260, nullptr, nothing}, {261, nullptr, nothing}, {262, nullptr, nothing},
    {263, nullptr, nothing}, {264, nullptr, nothing}, {265, nullptr, nothing}, {266, nullptr, nothing},
    {267, nullptr, nothing}, {268, nullptr, nothing}, {287, nullptr, nothing}, {288, nullptr, nothing},
    // Shift+Alt keys.
    {349, nullptr, night_vision_flip},
    {325, log_open, [] { record("copilot_damage 10"); return flow::next; }},
    {331, log_open, tacops_pause_flip},
    {332, log_open, debug_destroy_region},
    {334, log_open, [] { record("spawn_formation 1"); return flow::next; }},
    {335, log_open, [] { record("spawn_formation 17"); return flow::next; }},
    {336, nullptr, [] {
         // Needs both the test switch and the single-player program, so the instant jump cannot be
         // used in multiplayer.
         if (test_mode && !multiplayer_program) {
             transit_jump_to_target();
             input_center();
         }
         return flow::next;
     }},
    // Ctrl keys.
    {416, quick_save_allowed, quick_save},
    {418, nullptr, engines},
    {419, carrier, [] {
         if (rec()->reactor_on) rec()->reactor_stop();
         else rec()->reactor_start();
         return flow::next;
     }},
    {420, carrier, [] {
         key_hud.turrets_auto ^= 1;
         // Only switching to automatic engages and speaks; switching back is silent.
         if (key_hud.turrets_auto) {
             rec()->engage();
             speak(8, "ZRV87PTO", 500);
         }
         return flow::next;
     }},
    {425, target_is_full, designate},
    {426, log_open, weather_down},
    {427, log_open, weather_up},
    {430, slot_free, autopilot},
    {431, nullptr, full_speed_or_stop},
    {433, [] { return has_target() && !disabled(); }, approach},
    {434, nullptr, screenshot},
    {435, nullptr, hud_display_step},
    {436, nullptr, [] { stick_rolls ^= 1; return flow::next; }},
    {437, log_open, debug_display_down},
    {438, log_open, debug_display_up},
    {444, nullptr, nothing},
    {446, [] { return carrier() && !in_hyperspace(); }, cloak},
    {447, nullptr, frame_rate_flip},
    {449, nullptr, region_detail_flip},
    {450, [] { return surface() && rec() && !(rec()->autopilot & 1); }, altitude_hold},
    {462, log_open, [] {
         if (player_craft) debug_spawn_cargo_field(*player_craft);
         return flow::next;
     }},
    // Ctrl with Shift or Alt.
    {525, [] { return log_open() && surface(); }, [] { record("diagnostic_dump"); return flow::next; }},
    {530, slot_free, [] {
         craft_record* c = rec();
         // Bit 1 cannot stand without bit 0: from 0 the first press gives 2 and then 3, and the
         // next leaves 1, the plain autopilot. A landing run (state 15) keeps both on.
         c->autopilot ^= 2;
         if (c->autopilot & 2) c->autopilot |= 1;
         if (c->state == 15) c->autopilot |= 3;
         return flow::next;
     }},
    {534, nullptr, nothing}, {551, nullptr, nothing}, {552, nullptr, nothing},
    {618, nullptr, eject_prompt},
    {620, nullptr, tow},
    {625, [] { return log_open() && rec() && rec()->kind_fighter; }, [] { record("pilot_damage 10"); return flow::next; }},
    {630, nullptr, objectives_skip},
    {631, nullptr, nothing},
    {633, [] {
         dynamic* t = target_full();
         return log_open() && t && !t->is_player_craft();
     }, [] { record("flee 26", target_full()); return flow::next; }},
    {636, nullptr, center_input},
    {646, nullptr, objectives_continue},
    {662, log_open, [] {
         if (player_craft) debug_clear_cargo_pods(*player_craft);
         return flow::next;
     }},
    {719, nullptr, nothing},
    {731, nullptr, [] {
         // Shutting down before starting again gives a full restart of the sound system.
         sound_shutdown();
         sound_init();
         return flow::next;
     }},
};

void mouse_step() {
    // Mouse flight belongs to controller 2 alone, so any other controller switches it off on every
    // pass.
    if (input_state.controller != 2) {
        mouse_flight = 0;
        return;
    }
    if (!mouse_flight || view_mode == view_mode_tactical_map) return;
    const int wheel = config.mouseWheel();
    if (wheel != 0) {
        engage();
        // The wheel is not 0 here, so the argument is true for a negative turn and false for a
        // positive one.
        hud_cycle_missile(wheel <= 0);
    }
    const platform::mouse_state& m = config.devices.mouse;
    // While a chat line is being typed the buttons do not fire; the wheel and the middle button
    // still work.
    if (chat_state == 0) {
        // The high bit of a button's byte marks it as held, so a held button renews its request on
        // every pass.
        if (m.buttons[0] & 0x80) fire_primary_request = 1;
        if (m.buttons[1] & 0x80) fire_secondary_request = 1;
    }
    // The same search as key 24 and command 22, made on every pass while the button is held.
    if (m.buttons[2] & 0x80) nearest_chain({34, 2, 64});
}

void command_step(int id) {
    switch (id) {
        case 16:
            // The timer is a brake: after one toggle it is set to 0.25 and must run down before
            // the next, so a held button does not flicker between the modes.
            if (command_timers[10] <= 0) {
                command_timers[10] = 0.25f;
                joystick_hat_mode_toggle();
            }
            break;
        case 17: fire_primary_request = 1; break;
        case 18: fire_secondary_request = 1; break;
        case 19: key_radar.cycle(1); break;
        case 20: key_radar.cycle(2); break;
        case 21:
            if (vehicle()) key_radar.ahead();
            else key_radar.nearest(64);
            break;
        case 22: nearest_chain({34, 2, 64}); break;
        case 23: nearest_chain({35, 3, 1}); break;
        case 24: key_radar.ahead(); break;
        case 25:
            engage();
            hud_cycle_missile(false);
            break;
        default: break;
    }
}

// The jump key (Shift+9) comes before the tables.
bool jump_code(int code, flow& out) {
    // False hands the code on to craft_rows. Only 110 is taken here, and the caller then gets
    // jump()'s flow through out.
    if (code != 110) return false;
    out = jump();
    return true;
}

}  // namespace

// Tells only that the code is listed, not that the row's test would pass now. Shift+9 (110) is not
// listed, since jump_code takes it.
bool craft_key_has_row(int code) { return find_row(craft_rows, code) != nullptr; }

// Also clears state kept elsewhere, perscan_shown and target_list_timer. Any replacement
// operations in key_radar are lost and must be installed again. mouse_flight and alt_control keep
// their values.
void craft_keys_reset() {
    alt_was_down = key_since_alt = 0;
    fire_primary_request = fire_secondary_request = fire_secondary_latch = 0;
    perscan_shown = 0;
    target_list_timer = 0;
    designated_target = {};
    key_hud = {};
    key_radar = craft_key_radar_defaults();
}

// The order matters. The secondary request is cleared before any source can raise it, and the
// latch is checked after the mouse and the commands have spoken but before the keys, which handle
// the latch themselves. Must be called once per pass, as the Alt tap is found by comparing with
// the pass before.
void craft_key_dispatch() {
    // 1.
    fire_secondary_request = 0;
    // 2. Tapping Alt alone flips mouse flight.
    const uint8_t alt = key_down(56) ? 1 : 0;
    // Only a change counts, so holding Alt does nothing more. The flip waits for the release, when
    // it is known whether another key came in between.
    if (alt != alt_was_down) {
        alt_was_down = alt;
        if (alt) key_since_alt = 0;
        else if (!key_since_alt) {
            // Both switches are flipped without asking for the controller. The steps below then
            // clear the one that does not apply: alt_control lasts only with controller 1,
            // mouse_flight only with controller 2.
            mouse_flight ^= 1;
            alt_control ^= 1;
        }
    }
    // 3.-4.
    if (input_state.controller != 1) alt_control = 0;
    mouse_step();
    // 5.
    if (window_active()) {
        // The first call starts the round and the later ones continue it; id 0 ends it. Without
        // the window in front, controller commands are ignored.
        for (int id = config.nextCommand(); id != 0; id = config.nextPressedCommand()) command_step(id);
    }
    // 6.
    if (fire_secondary_latch && !fire_secondary_request) fire_secondary_latch = 0;
    // 7. The key loop.
    key_loop({craft_rows, true, jump_code});
}
