// The throttle, target and ship-action keys (see ship_keys.h).
#include "game/ship_keys.h"

#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/craft_keys.h"
#include "game/key_queue.h"
#include "game/key_rows.h"
#include "game/main_loop.h"
#include "game/startup.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Turns the player's throttle, radar, target, jump and tow keys into changes of the craft record
// that player_craft names. The record is looked up again on each key press, so a change of craft
// needs no notice here. Outcomes the player must hear about go out as radio messages, through
// speak for the carrier's voices and notice for plain text. The tow is split in two: tow_request
// stores a state and a due minute in gamer, and tow_arrival_check has to be called again later to
// end that state.
double throttle_key_speed = 0;

namespace {

// Percent of the definition's max_speed by key index: index 0 (key 1) is 1 percent, index 8 (key
// 9) full speed, index 9 (key 0) a stop.
constexpr int8_t throttle_percents[10] = {1, 5, 10, 20, 35, 50, 67, 75, 100, 0};
constexpr int mask_page = 7;

craft_record* player_record() { return craft_record_of(player_craft); }
bool commands_carrier() {
    const craft_record* c = player_record();
    return c && c->kind_carrier;
}

// A carrier officer's voice: the key's text with the key's voice.
void speak(int channel, const char* key, int lifetime_ms, int kind) {
    // One key serves text and sound: "ZRV81AFO" is looked up as the text and plays "ZRV81AFO.WAV".
    const std::string voice = std::string(key) + ".WAV";
    radio_message_post(channel, msgtree_lookup(key), voice.c_str(), nullptr, lifetime_ms, 15, kind);
}
// A plain notice on channel 0.
void notice(const char* key, int lifetime_ms, int kind = 4) {
    radio_message_post(0, msgtree_lookup(key), nullptr, nullptr, lifetime_ms, 15, kind);
}

// Index 0 is key 1, index 9 key 0.
void toggle_mask_bits(craft_record& c, int index) {
    // Mode 3 has its own seven bits, which together make 0x7f0000: keys 1 to 7 flip one each, key
    // 8 sets all, key 9 clears all and key 0 does nothing.
    if (c.radar_mode == 3) {
        static constexpr int32_t bits[7] = {0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x400000, 0x200000};
        if (index <= 6) c.radar_mask ^= bits[index];
        else if (index == 7) c.radar_mask |= 0x7f0000;
        else if (index == 8) c.radar_mask &= ~0x7f0000;
    } else {
        // These bits all lie below 0x10000, so the choices for mode 3 survive a change of mode.
        // The entry 0x88 flips two bits with one key.
        static constexpr int32_t bits[10] = {0x20, 0x100, 0x10, 0x40, 0x4000, 0x2000, 0x200, 0x88, 0x1, 0x4};
        c.radar_mask ^= bits[index];
    }
}

}  // namespace

void ship_keys_reset() { throttle_key_speed = 0; }

// Returns true when the key was used. The mask page comes first, so while it is open the digits
// change neither speed nor guns.
bool throttle_key(int index) {
    if (index < 0 || index > 9) return false;
    craft_record* c = player_record();
    // 1. The radar target-mask page.
    if (c && player_hud_settings().vdd_page == mask_page) {
        toggle_mask_bits(*c, index);
        contact_list_stale();
        if (key_radar.cycle) key_radar.cycle(0);  // the target again under the new mask
        return true;
    }
    // 2.
    if (!player_craft || !c) return false;
    const objdef* def = c->definition();
    const bool person = def && def->is_person();
    // 3.-4.
    if (!c->kind_vehicle) {
        if (person) return false;
        player_throttle_percent(index);
        // Same formula as in player_throttle_percent, but the fraction is kept: 75 percent of 250
        // is 187.5 here and 187 in current_speed.
        throttle_key_speed = throttle_percents[index] * double(def ? def->max_speed : 0) * 0.01;
        return true;
    }
    // 5. A ground vehicle selects its guns.
    int& set = c->key_value_a;
    int& barrel = c->key_value_b;
    // The key of the selected set steps through its barrels and wraps: with barrels 0 to 2
    // present, 0, 1, 2, 0. A key whose set has no barrel 0 leaves the selection alone.
    if (index == set) {
        if (c->gun_mount_present(set, barrel + 1)) barrel = barrel + 1;
        else if (c->gun_mount_present(set, 0)) barrel = 0;
    } else if (c->gun_mount_present(index, 0)) {
        set = index;
        barrel = 0;
    }
    return true;
}

void player_throttle_percent(int index) {
    craft_record* c = player_record();
    if (!c || index < 0 || index > 9) return;
    const objdef* def = c->definition();
    const int32_t old = c->current_speed;
    // The cast drops the fraction, so 1 percent of a max_speed of 50 gives 0 and counts as a stop
    // below.
    c->current_speed = int32_t(throttle_percents[index] * double(def ? def->max_speed : 0) * 0.01);
    if (c->kind_carrier) {
        // Only a change from or to zero is spoken; going from 20 to 50 percent stays silent.
        if (old == 0 && c->current_speed != 0) speak(2, "ZRV81AFO", 500, 4);
        else if (old != 0 && c->current_speed == 0) speak(2, "ZRV81BFO", 500, 4);
    }
    // Any speed above zero starts engines that are off, but a stop leaves them running.
    if (c->current_speed != 0 && !c->engines_on) c->engines_start();
}

void radar_mode_key() {
    craft_record* c = player_record();
    if (!c) return;
    player_hud_settings().radar_on = 1;
    player_hud.display_selected = 0;
    // With the focus elsewhere, the first press only brings it back; the mode changes with the
    // next one.
    if (player_hud_settings().focus != 0) {
        player_hud_settings().focus = 0;
        return;
    }
    contact_list_stale();
    const region* r = region_from_handle(c->region);
    const bool surface = r && r->surface_kind != 0;
    int mode = c->radar_mode + 1;
    // With a surface a craft without kind_body runs 0, 1, 3, 0, as mode 2 is skipped; without a
    // surface it alternates between 2 and 3. kind_body adds modes 4 and 5 before the wrap.
    if (mode > (c->kind_body ? 5 : 3)) mode = surface ? 0 : 2;
    if (surface && mode == 2) mode = 3;
    c->set_radar_mode(mode);
}

void target_clear_key() {
    craft_record* c = player_record();
    if (!c) return;
    c->route_gate = {};
    c->route_position = -1;
    set_target(*c, nullptr);
    std::span<target_slot> slots = c->targets();
    if (!slots.empty()) slots[0].target = {};
    // Slot 0 has just lost its target, so this loop passes it over and its state is still there
    // for the lock test below.
    if (c->kind_carrier && c->craft_target) {
        for (target_slot& s : slots)
            if (s.target == c->craft_target) s.clear();
    }
    // A lock is dropped first; the target goes with the next press.
    if (!slots.empty() && slots[0].state != 0) slots[0].state = 0;
    else c->craft_target = {};
}

void jump_key() {
    craft_record* c = player_record();
    if (!c) return;
    // 1.
    if (c->kind_vehicle) {
        radio_message_post(0, msgtree_lookup("MAINLOOP_CANNOT_JUMP"), "BEEP01.WAV", nullptr, 500, 15, 0);
        return;
    }
    // 2.
    if (!is_towed(*c) && !c->transit) {
        auto* target = static_cast<object_core*>(head_resolve(c->craft_target));
        set_target(*c, target);
        if (target) {
            const int efficiency = engine_efficiency(*c);
            // This refusal has its own message and returns, so the general one at the end is not
            // added.
            if (c->jump_countdown_ms != 0 || efficiency < 75) {
                speak(2, "ZRV81FFO", 500, 0);
                return;
            }
            if (c->check_jump_fuel()) {
                const objdef* def = c->definition();
                // Lower efficiency lengthens the distance: a range of 400 at 80 percent gives 500.
                // The test above keeps the divisor at 75 or more.
                const int distance = muldiv_sat(def ? def->jump_range : 0, 100, efficiency);
                anomaly_create(*c, distance);
                c->jump_countdown_ms = 0;
                if (craft_record* carrier = craft_record_at(0); carrier && !carrier->targets().empty())
                    carrier->targets()[0].clear();
                if (c->kind_fighter && factory_import.pilot_radio_message)
                    factory_import.pilot_radio_message(c->owner_slot, msgtree_lookup("PILOT_JUMPING"));
                if (c->kind_carrier) {
                    speak(2, "ZRV81HFO", 1500, 0);
                    speak(4, "ZRV82ENO", 250, 0);
                    speak(2, "ZRV81GFO", 500, 0);
                    speak(2, "ZRV81DFO", 750, 0);
                }
                return;
            }
        }
    }
    // 3.
    if (c->kind_carrier) speak(2, "ZRV81IFO", 250, 0);
}

void tow_request() {
    if (!commands_carrier() || !gamer) return;
    // 1.
    if (gamer->tow_state == 1) {
        notice("MAINLOOP_TOW_IN_TRANSIT", 1000);
        return;
    }
    if (gamer->tow_state == 2) {
        notice("MAINLOOP_TOW_BUSY1", 1000);
        notice("MAINLOOP_TOW_BUSY2", 2000);
        notice("MAINLOOP_TOW_BUSY3", 2000);
        return;
    }
    // 2.
    notice("MAINLOOP_TOW_REQUEST", 1000);
    gamer->tow_requests = int16_t(gamer->tow_requests + 1);
    // The count is raised first, so the first request waits 15 minutes and the third 45. A refused
    // request gets a due minute too, which ends its busy state.
    gamer->tow_due_minute = gamer->tow_requests * 15 + minute_counter;
    // 3.
    if (crt::rand() & 1) {
        notice("MAINLOOP_TOW_NONE1", 2000);
        notice("MAINLOOP_TOW_NONE2", 1000);
        gamer->tow_state = 2;
    } else {
        notice("MAINLOOP_TOW_DISPATCH", 1000);
        gamer->tow_state = 1;
    }
}

void tow_arrival_check() {
    // The due minute itself is still too early: due at 115, the check acts from 116 on.
    if (!commands_carrier() || !gamer || gamer->tow_state == 0 || gamer->tow_due_minute >= minute_counter) return;
    if (gamer->tow_state == 1) {
        notice("MAINLOOP_TOW_ARRIVE1", 1000, 0);
        // The question waits for its answer: only a prompt without a display
        // time does.
        radio_message_post(0, msgtree_lookup("MAINLOOP_TOW_ARRIVE2"), "BEEP02.WAV", nullptr, 0, 15, 3);
    }
    // State 2 ends here without a message. tow_requests is kept, so the next wait is longer.
    gamer->tow_due_minute = 0;
    gamer->tow_state = 0;
}

bool waypoint_set_previous(waypoint_set& set) {
    const int old = set.current;
    int index = old - 1;
    // A negative current means no selection: the search then starts at the last entry of the
    // unbroken run from 0, so index 2 when 0 to 2 are filled.
    if (old < 0) {
        index = 0;
        while (index + 1 < waypoints_per_set && set.kinds[index + 1] != waypoint_none) ++index;
    }
    // There is no wrap: from entry 0 the index becomes -1, the selection stays and the result is
    // false.
    if (index < 0 || index >= waypoints_per_set || set.kinds[index] == waypoint_none) {
        set.current = int8_t(old);
        return false;
    }
    set.current = int8_t(index);
    return true;
}

void ship_keys_install() {
    // The record is looked up when the hook runs, not at installation, so it acts on the craft the
    // player has then.
    player_reactor_stop = [] {
        if (craft_record* c = player_record()) c->reactor_stop();
    };
}
