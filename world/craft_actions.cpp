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
#include "world/craft_records.h"
#include "world/imports.h"

std::vector<std::string> craft_action_calls;

namespace {
constexpr size_t kept_calls = 256;

void record(const std::string& what) {
    if (craft_action_calls.size() >= kept_calls) craft_action_calls.erase(craft_action_calls.begin());
    craft_action_calls.push_back(what);
}

std::string slot_of(const craft_record& craft) {
    return std::to_string(craft_records ? &craft - craft_records : -1);
}
}  // namespace

void craft_cloak_off(craft_record& craft) {
    record("cloak_off " + slot_of(craft));
    cloak_disengage(craft);
}

void craft_release_tow(craft_record& craft) {
    record("release_tow " + slot_of(craft));
    object_head* towed = head_resolve(craft.tow_target);
    if (towed && (towed->flags & object_is_dynamic)) {
        auto* other = static_cast<dynamic*>(static_cast<object_core*>(towed));
        if (head_resolve(other->towed_by) == &craft) other->towed_by = {};
    }
    craft.tow_target = {};
}

void launch_fighter(int slot) { record("launch_fighter " + std::to_string(slot)); }
void launch_support_craft(int slot) { record("launch_support_craft " + std::to_string(slot)); }

void craft_randomize_glitches(craft_record& craft, int max) {
    // The draw is modulo max + 1: a negative maximum has no range to draw
    // from and leaves the displays steady.
    for (int i = 0; i < 5; ++i)
        for (auto& row : craft.glitches) row[i] = max < 0 ? 0 : uint8_t(crt::rand() % (int64_t(max) + 1));
}

// --- the player's craft actions ----------------------------------------------

int32_t proximity_warning_value = 0;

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
    int32_t* rate = craft.rates[index];
    const int32_t period = rate[3];
    if (period == 0) return;
    int64_t d = int64_t(amount) * 256 / period;
    // A rate with a time constant asks per millisecond of the world tick.
    if (rate[4] != 0) d = (d * world_tick_ms + rate[4] - 1) / rate[4];
    rate[0] = int32_t(std::clamp<int64_t>(int64_t(rate[0]) + d, INT32_MIN, INT32_MAX));
}

namespace {

constexpr int shield_power_system = 8;
constexpr int engine_power_system = 3;
constexpr int fuel_cell_item = 71;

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
    if (craft.shield_command != 0) craft_release_tow(craft);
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
    craft_release_tow(*this);
    craft_cloak_off(*this);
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
