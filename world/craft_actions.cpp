// The player's craft actions: shields, engines, reactor and the engaged
// state; stand-ins of the other craft actions, craft launches and
// region-clear handlers (see craft_actions.h).
#include "world/craft_actions.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "world/craft_energy.h"
#include "world/craft_records.h"
#include "world/imports.h"

std::vector<std::string> craft_action_calls;


void craft_randomize_glitches(craft_record& craft, int max) {
    // The draw is modulo max + 1: a negative maximum has no range to draw
    // from and leaves the displays steady.
    for (int i = 0; i < 5; ++i)
        for (auto& row : craft.glitches) row[i] = max < 0 ? 0 : uint8_t(crt::rand() % (int64_t(max) + 1));
}

// --- the player's craft actions ----------------------------------------------

bool object_is_disabled(const dynamic& d) {
    if (d.derelict) return true;
    const objdef* def = d.definition();
    const uint32_t flags = def ? def->class_flags : 0;
    switch (d.maneuver) {
    case 7:
    case 11: return true;
    case 8: return !(flags & 0x80000);
    case 12: return !(flags & 0x10);
    default: return false;
    }
}

void craft_add_rate(craft_record& craft, int index, int32_t amount) {
    if (index < 0 || index > 4 || amount < 1) return;
    // The record is packed: its rates are read and written in place, never
    // through a pointer that would assume their alignment.
    const int32_t period = craft.rates[index][3];
    const int32_t divisor = craft.rates[index][4];
    if (period == 0) return;
    int64_t d = int64_t(amount) * 256 / period;
    // A rate with a time constant asks per millisecond of the world tick.
    if (divisor != 0) d = (d * world_tick_ms + divisor - 1) / divisor;
    craft.rates[index][0] = int32_t(std::clamp<int64_t>(int64_t(craft.rates[index][0]) + d, INT32_MIN, INT32_MAX));
}

namespace {

constexpr int shield_power_system = 8;
constexpr int engine_power_system = 3;
constexpr int cloak_power_system = 13;
constexpr int tractor_power_system = 17;
constexpr int fuel_cell_item = 71;
constexpr int cloak_charge_item = 58;
constexpr int carrier_tractor_component = 29;  // ZR_TRACTOR_BEAM_CONTROL
constexpr int support_tractor_component = 10;  // SH_TRACTOR_BEAM
constexpr int carrier_tractor_system = 29;
constexpr int support_tractor_system = 10;
constexpr int carrier_cloak_system = 20;

// A crew voice confirmation: the key's text on the radio with its voice.
void confirm(int channel, const char* key, int lifetime_ms, int priority) {
    if (!world_import.radio_message_post) return;
    const std::string voice = std::string(key) + ".WAV";
    world_import.radio_message_post(channel, msgtree_lookup(key), voice.c_str(), nullptr, lifetime_ms, 15, priority);
}

bool is_player(const craft_record& craft) { return dynamics_player_craft() == &craft; }

bool has_fuel(const craft_record& craft) {
    return (gamer && gamer->get_item_count(fuel_cell_item) > 0) || craft.power_store > 0;
}

void apply_shields(craft_record& craft, int mode, int percent) {
    if (craft.kind_carrier && gamer && gamer->system_power(shield_power_system) == 0) return;
    const int max = craft.shield_max;
    const int quarter = max / 4;
    const int before = craft.shield_command;
    int command = before;
    switch (mode) {
    case 0: command = muldiv_sat(max, percent, 100); break;
    case 1: command = std::min(before + quarter, max); break;
    case 2: command = max; break;
    case 3: command = std::max(before - quarter, 0); break;
    case 4: command = 0; break;
    default: return;
    }
    craft.shield_command = int16_t(command);
    // Shields and the tractor beam exclude each other.
    if (craft.shield_command != 0) craft.release_tow();
    if (craft.kind_carrier && is_player(craft) && craft.shield_command != before) {
        const char* key = craft.shield_command == 0 ? "ZRV87GTO" : before == 0 ? "ZRV87FTO" : "ZRV87HTO";
        confirm(8, key, 500, 4);
    }
}

}  // namespace

void craft_record::set_shields(int mode, int percent) {
    if (shield_max == 0) return;
    apply_shields(*this, mode, percent);
}

void player_set_shields(int mode, int percent) {
    if (craft_record* craft = craft_record_of(dynamics_player_craft())) apply_shields(*craft, mode, percent);
}

void craft_record::shields_down() {
    if (shield_level == 0 && shield_command == 0) return;
    shield_level = 0;
    shield_command = 0;
    if (is_player(*this)) {
        sound_queue_voice("ZRV15.WAV", 1000);
        sound_queue_voice("ZRV29.WAV", 1000);
    }
}

void craft_record::engines_start() {
    if (kind_carrier) {
        if (!gamer || gamer->system_power(engine_power_system) < 5 || !has_fuel(*this) || object_is_disabled(*this)) return;
    } else if (power_store <= 0 || (!kind_support && object_is_disabled(*this))) {
        return;
    }
    if (engines_on || !reactor_on) return;
    engines_on = 1;
    craft_randomize_glitches(*this, 10);
    sound_play(kind_carrier ? "CC_ENGINE_START.WAV" : "FIGHTER_ENGINE_START.WAV", nullptr, this, 0.0f, 1.0f, 0);
    start_trail();
}

void craft_record::engines_stop() {
    if (!engines_on) return;
    engines_on = 0;
    sound_play(kind_carrier ? "CC_ENGINE_STOP.WAV" : "FIGHTER_ENGINE_STOP.WAV", nullptr, this, 0.0f, 1.0f, 0);
    current_speed = 0;
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(this);
}

void craft_record::reactor_start() {
    if (!kind_carrier || object_is_disabled(*this) || slot_state != slot_in_space || !has_fuel(*this) || reactor_on) return;
    reactor_on = 1;
    if (gamer) gamer->reactor_output = 100;
    sound_play("CC_REACTOR_START.WAV", nullptr, this, 0.0f, 1.0f, 0);
    craft_randomize_glitches(*this, 64);
}

void craft_record::reactor_stop() {
    if (!kind_carrier || !reactor_on) return;
    event_bits &= uint8_t(~0x80u);  // the EMD goes with the power
    shields_down();
    engines_stop();
    release_tow();
    cloak_off();
    reactor_on = 0;
    if (gamer) gamer->reactor_output = 0;
    sound_play("CC_REACTOR_STOP.WAV", nullptr, this, 0.0f, 1.0f, 0);
}

void craft_record::engage() {
    if (weapons_engaged) return;
    weapons_engaged = 1;
    if (kind_carrier) confirm(8, "ZRV87MTO", 500, 4);
}

void craft_record::clear_engaged() {
    if (!weapons_engaged) return;
    // The carrier, fighters and ground vehicles stay ready to fire.
    if (!kind_carrier && !kind_fighter && !kind_vehicle) weapons_engaged = 0;
    if (!kind_carrier && !kind_fighter) return;
    const dynamic* player = dynamics_player_craft();
    craft_record* flown = craft_record_of(player);
    if (!flown || !flown->kind_carrier) return;
    std::span<target_slot> slots = flown->targets();
    for (size_t i = 1; i < slots.size() && i <= 8; ++i) slots[i].clear();
}

// --- tractor, tow and cloak ------------------------------------------------------

namespace {

// A crew radio line without a voice.
void action_notice(int channel, const char* key, int lifetime_ms, int priority) {
    if (world_import.radio_message_post)
        world_import.radio_message_post(channel, msgtree_lookup(key), nullptr, nullptr, lifetime_ms, 15, priority);
}

void action_refresh_contact(dynamic* object) {
    if (object && damage_import.radar_contact_refresh) damage_import.radar_contact_refresh(object);
}

bool action_asset_has(const craft_record& craft, int system) {
    const AssetClass* asset = craft_record::asset_class(craft);
    return asset && asset->has_system(system);
}

}  // namespace

void craft_record::engage_tractor() {
    if (!kind_carrier && !kind_support) return;
    dynamic* target = dynamic_resolve(craft_target);
    if (!head_resolve(craft_target)) return;
    set_tow_mode(0);
    set_tow_after(4);  // after a delivery the tug asks for orders
    int strength = 0;
    if (kind_carrier) {
        if (object_is_disabled(*this) || !action_asset_has(*this, carrier_tractor_system) || !has_fuel(*this)) return;
        if (!ensure_power(tractor_power_system, 5)) return;
        strength = craft_component(*this, carrier_tractor_component);
    } else {
        if (!action_asset_has(*this, support_tractor_system)) return;
        strength = craft_component(*this, support_tractor_component);
    }
    if (strength < 20) {
        action_notice(0, "MAINLOOP_TRACTOR_DAMAGED", 1000, 4);
        return;
    }
    if (!target) return;  // only a full object can be towed
    tow_target = craft_target;
    shields_down();
    action_refresh_contact(target);
}

void craft_record::release_tow() {
    if ((!kind_carrier && !kind_support) || !tow_target || transit) return;
    dynamic* towed = dynamic_resolve(tow_target);
    // Only this craft's own link is cut: another tug may hold the object.
    if (towed && head_resolve(towed->towed_by) == this) towed->towed_by = {};
    tow_target = {};
    action_refresh_contact(towed);
    confirm(8, "ZRV88ITO", 500, 4);
}

void craft_record::cloak_on() {
    if (transit || !kind_carrier || !action_asset_has(*this, carrier_cloak_system)) return;
    if (!ensure_power(cloak_power_system, 10)) {
        action_notice(1, "MAINLOOP_NO_CLOAK_POWER", 500, 4);
        return;
    }
    if ((!gamer || gamer->get_item_count(cloak_charge_item) <= 0) && cloak_energy <= 0) {
        confirm(1, "ZRV97CCE", 1000, 4);
        return;
    }
    switch (cloak_state) {
    case cloak_engaging:
    case ::cloak_on: return;
    // From off, and while it fades in again: the shimmer runs (back) to on.
    case ::cloak_off:
    case cloak_disengaging: cloak_engage(*this); break;
    default: cloak_disengage(*this); break;
    }
    confirm(8, "ZRV87CTO", 500, 4);
}

void craft_record::cloak_off() {
    if (!kind_carrier || cloak_state == ::cloak_off || cloak_state == cloak_disengaging) return;
    confirm(8, "ZRV87DTO", 500, 4);
    cloak_disengage(*this);
}
