// Activation and deactivation, derelicts, the disabled object's countdown and
// the overall condition of an object.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/orders.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Moves an object in and out of its derelict and hidden states and keeps the values those states
// depend on. Becoming derelict drops targets, tow and relations; coming back restores health and
// recomputes the condition. Hiding parks the object behind a huge rebuild countdown, which
// activation cuts to 1. The expiry countdown of 300000 ms is not started here for the player's
// craft or mission objects.
constexpr int32_t expiry_ms = 300000;
constexpr int32_t hidden_countdown = 0x7fffffff;

// Neither the player's craft nor a mission object starts the countdown.
bool expiry_exempt(const dynamic& d) { return d.is_player_craft() || d.script_id() != 0; }

}  // namespace

void dynamic::set_derelict(bool on) {
    derelict = on ? 1 : 0;
    if (!on) {
        if (is_person()) fp_set_posture(*this, 0);
        return;
    }
    if (is_person()) fp_set_posture(*this, 2);
    state_bits = uint8_t(state_bits & ~0x0C);
    set_target(*this, nullptr);
    tow_target = {};
    // Cleared here, so a surrender that is to let renew_expiry work has to be set after this call.
    surrendered = 0;
    free_relations();
    std::span<uint8_t> tracked_bytes = block_bytes(tracked);
    if (!tracked_bytes.empty())
        std::memset(tracked_bytes.data(), 0, std::min<size_t>(tracked_bytes.size(), size_t(tracked_count) * 4));
    std::span<uint8_t> turret_bytes = block_bytes(turrets);
    // Only 4 bytes of each entry are zeroed, and the bound on at + 4 leaves a cut-off last entry
    // alone.
    for (size_t at = turret_target_offset; at + 4 <= turret_bytes.size(); at += turret_entry_bytes)
        std::memset(turret_bytes.data() + at, 0, 4);
    std::span<uint8_t> tube_bytes = block_bytes(tubes);
    for (size_t at = offsetof(tube_entry, value_8); at + 4 <= tube_bytes.size(); at += sizeof(tube_entry))
        std::memset(tube_bytes.data() + at, 0, 4);
}

void dynamic::clear_derelict() {
    set_derelict(false);
    if (!is_full()) return;
    health_engines = health_weapons = health_structure = health_systems = 100;
    update_condition();
    // update_condition can only lower systems_condition, so the recovery has to be written here.
    systems_condition = condition;
}

void dynamic::deactivate() {
    // Non-zero means already hidden or counting down: a second deactivate in that state makes the
    // object vanish instead.
    if (rebuild_countdown != 0) {
        log_printf("deactivate vanishing %s\n", full_name(this));
        vanish();
        return;
    }
    log_printf("deactivate hiding %s\n", full_name(this));
    rebuild_countdown = hidden_countdown;
    life = life_deactivated;
    forget_hidden_object(this);
}

void dynamic::activate() {
    if (rebuild_countdown == 0) return;
    log_printf("activate %s\n", full_name(this));
    rebuild_countdown = 1;
}

void dynamic::set_expiry() {
    if (!expiry_exempt(*this)) expiry = expiry_ms;
}

void dynamic::renew_expiry() {
    if (expiry != 0 && derelict && surrendered != 0 && !expiry_exempt(*this)) expiry = expiry_ms;
}

void dynamic::update_condition() {
    const ::objdef* def = definition();
    if (def && def->is_person()) {
        const PERSON_CLASS* crew = gamer && person_id >= 0 ? gamer->person(person_id) : nullptr;
        condition = crew ? crew->health : (person_id < 0 ? health_structure : condition);
    } else {
        const int mask = def ? def->subsystem_mask() : 0;
        int sum = 0, count = 0;
        if (mask & 0x01) sum += health_structure, ++count;
        if (mask & 0x02) sum += health_weapons, ++count;
        if (mask & 0x04) sum += health_engines, ++count;
        if (mask & 0x18) sum += health_systems, ++count;
        // The shift stands in for a division: 280 over four parts gives 280 >> 2 = 70, 150 over
        // two gives 150 >> 1 = 75, one part stays unshifted. Three parts need the real division.
        condition = int16_t(count == 0 ? 0 : count == 3 ? sum / 3 : sum >> (count / 2));
    }
    if (hit_timer_ms == 0 && condition < systems_condition) systems_condition = condition;
}
