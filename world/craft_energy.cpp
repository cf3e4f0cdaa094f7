// The per-tick energy economy of the player's side's manned craft (see
// craft_energy.h).
#include "world/craft_energy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_actions.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/region.h"

namespace {

constexpr int32_t ce_identified = 0x7fffffff;
constexpr int32_t ce_identification_limit = 0x7fffff;
constexpr int32_t ce_energy_full = 32767;
constexpr int32_t ce_shield_scale = 50000;
constexpr int32_t ce_weapon_full = 30000;

// Positions in the component lists.
enum : int {
    sc_video_display = 1,
    sc_tactical_scanner = 7,
    sc_computer = 8,
    fc_video_display = 3,
    fc_computer = 10,
    fc_gun = 11,
    fc_tactical_scanner = 14,
    oc_gun = 8,
    zr_main_computer = 3,
    zr_tactical_computer = 12,
    zr_weapons_computer = 13,
    zr_ion_disruptor = 24,
    zr_reactor_cooling = 50,
    zr_reactor = 51,
    zr_reactor_core = 54,
    zr_solar_panel_1 = 56,
    zr_solar_panel_2 = 59,
    zr_shield = 64,
};
constexpr int ce_shield_power = 8;
constexpr int ce_disruptor_power = 9;
constexpr int ce_research_engineer = 7;

int32_t ce_clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The class refire time of the craft, in ms.
int32_t ce_refire_ms(const craft_record& c) {
    const objdef* def = c.definition();
    return def ? def->reload_ms : 0;
}

// The target the craft's sensors work on: a full object not yet identified.
dynamic* ce_identification_target(craft_record& c) {
    dynamic* target = dynamic_resolve(c.craft_target);
    if (!target || identified_percent(target) > 99) return nullptr;
    return target;
}

// K x S: the keep-target and sensor factors of the identification amount.
int32_t ce_sensor_factor(const craft_record& c) { return (c.keep_target ? 3 : 2) * (c.sensor_state ? 10 : 3); }

// The weapon charge a small craft asks for: the refire time's share of the
// full charge, scaled by its gun's condition, plus one.
// A class without a refire time has no guns to charge.
int32_t ce_gun_demand(const craft_record& c, int gun_condition) {
    const int32_t refire = ce_refire_ms(c);
    if (refire <= 0) return 1;
    return ce_clamp32(int64_t(muldiv_sat(world_tick_ms * ce_weapon_full, gun_condition, refire * 300)) + 1);
}

// The fuel count of the craft's record in the command state (millions of the
// power store).
void ce_set_fuel_count(craft_record& c) {
    if (!gamer) return;
    const auto count = int16_t(c.power_store / 1000000);
    const int slot = c.owner_slot;
    if (c.kind_support && slot >= 17 && slot <= 32) gamer->sc[slot - 17].energy = count;
    else if (c.kind_vehicle && slot >= 33 && slot <= 48) gamer->oc[slot - 33].energy = count;
    else if (c.kind_fighter && slot >= 1 && slot <= 16) gamer->fc[slot - 1].reactor_charge = count;
}

// E1-E7 of a fighter, support craft or ground vehicle.
void ce_energy_cycle(craft_record& c) {
    if (c.shield_level < 0) c.shield_level = 0;
    const int32_t target = c.shield_max != 0 ? muldiv_sat(c.shield_command, ce_shield_scale, c.shield_max) : 0;
    craft_add_rate(c, 2, ce_clamp32(std::llabs(int64_t(target) - c.shield_level)));

    // The refill: a tenth of the gap a 100 ms tick with the reset rates. The
    // record is packed: the rates are indexed in place, never through a
    // pointer or reference that would assume their alignment.
    const int32_t period = c.rates[0][3];
    const int32_t divisor = c.rates[0][4];
    int64_t e = 0;
    if (c.engines_on && period != 0) {
        e = (int64_t(ce_energy_full) - c.energy) * 256 / period;
        if (divisor != 0) e = e * world_tick_ms / divisor;
    }
    e = std::clamp<int64_t>(e, 0, std::max<int64_t>(c.power_store, 0));
    c.power_store = ce_clamp32(int64_t(c.power_store) - e);
    ce_set_fuel_count(c);
    c.energy = ce_clamp32(c.energy + ((e * period) >> 8));

    int64_t total = 0;
    for (int i = 0; i < 5; ++i) total += c.rates[i][0];
    if (total > 0) {
        if (c.energy < total) {
            // Every rate gets the same share; with no energy at all the share
            // is nothing, never a negative amount.
            const int64_t f = std::max<int64_t>((std::max<int64_t>(c.energy, 0) << 16) / total - 1, 0);
            for (int i = 0; i < 5; ++i) {
                c.rates[i][1] = ce_clamp32((((f * c.rates[i][0]) >> 16) * c.rates[i][3]) >> 8);
                c.rates[i][0] = 0;
            }
            c.energy = 0;
        } else {
            for (int i = 0; i < 5; ++i) {
                c.rates[i][1] = c.rates[i][0];
                c.rates[i][0] = 0;
            }
            c.energy = ce_clamp32(c.energy - total);
        }
    }
    if (c.energy > ce_energy_full - 1) c.energy = ce_energy_full;

    const int32_t step = ce_clamp32((int64_t(c.rates[2][1]) + 4) / 5);
    c.shield_level = ce_clamp32(int64_t(c.shield_level) + (c.shield_level < target ? step : -int64_t(step)));
}

void ce_support_update(craft_record& c) {
    if (dynamic* target = ce_identification_target(c)) {
        int64_t a = int64_t(craft_component(c, sc_video_display) + 30) * (craft_component(c, sc_computer) + 20) *
                    (craft_component(c, sc_tactical_scanner) + 10) / 10000 * ce_sensor_factor(c) *
                    (program_log ? 12500 : 2500);
        region* r = region_from_handle(target->region);
        const int32_t q = r ? probe_coverage(*r) / 25 : 0;
        if (q != 0) a *= q;
        identify_step(*target, c, ce_clamp32(a), false);
    }
    craft_add_rate(c, 1, 0);  // a support craft has no guns to charge
    ce_energy_cycle(c);
}

void ce_vehicle_update(craft_record& c) {
    craft_add_rate(c, 1, ce_gun_demand(c, craft_component(c, oc_gun)));
    ce_energy_cycle(c);
    c.weapon_energy = ce_clamp32(c.weapon_energy + int64_t(c.rates[1][1]) * 3);
}

// The training of a crew member aboard the fighter in good health, else 1.
int32_t ce_crew_training(int pilot_index) {
    const PERSON_CLASS* p = gamer && pilot_index != 255 ? gamer->pilot(pilot_index) : nullptr;
    return p && p->health > 30 ? p->skill : 1;
}

void ce_fighter_update(craft_record& c) {
    if (dynamic* target = ce_identification_target(c)) {
        int64_t a = int64_t(craft_component(c, fc_video_display) + 30) * (craft_component(c, fc_computer) + 20) *
                    (craft_component(c, fc_tactical_scanner) + 10) / 10000 * ce_sensor_factor(c);
        if (program_log) a *= 5;
        const int f = c.owner_slot - 1;
        if (gamer && f >= 0 && f < 16) {
            a *= ce_crew_training(gamer->fc_pilot_aboard(f));
            a *= ce_crew_training(gamer->fc_copilot_aboard(f));
        }
        identify_step(*target, c, ce_clamp32(a), false);
    }
    craft_add_rate(c, 1, ce_gun_demand(c, craft_component(c, fc_gun)));
    ce_energy_cycle(c);
    c.weapon_energy = ce_clamp32(c.weapon_energy + int64_t(c.rates[1][1]) * 3);
}

// The sun's height over the carrier's deck, 0..100.
int32_t ce_sun_exposure(const craft_record& c) {
    vec3d sun{};
    if (!world_import.sun_direction || !world_import.sun_direction(&sun)) return 0;
    const vec3d local = obj_transform_unrotate(sun, c.transform);
    return std::max(0, int(100.0 * double(local.z)));
}

void ce_carrier_update(craft_record& c) {
    if (dynamic* target = ce_identification_target(c)) {
        int64_t a = int64_t(craft_component(c, zr_tactical_computer) + 20) *
                    (craft_component(c, zr_main_computer) + 20) * (craft_component(c, zr_weapons_computer) + 50) /
                    1000 * ce_sensor_factor(c);
        if (program_log) a *= 5;
        bool see_cloaked = false;
        const PERSON_CLASS* engineer = gamer ? gamer->person(ce_research_engineer) : nullptr;
        const int skill = gamer ? gamer->officer_skill_on_station(ce_research_engineer) : -1;
        if (engineer && engineer->is_alive() && skill >= 0) {
            a *= skill + 100;
            see_cloaked = skill > 75;
        }
        identify_step(*target, c, ce_clamp32(a), see_cloaked);
    }
    c.energy = craft_component(c, zr_reactor) * craft_component(c, zr_reactor_cooling) *
               craft_component(c, zr_reactor_core) / 10000;
    c.solar_power = ((craft_component(c, zr_solar_panel_1) >> 1) + (craft_component(c, zr_solar_panel_2) >> 1)) *
                    ce_sun_exposure(c) / 100;
    if (gamer) gamer->aux_power = int16_t(c.solar_power);

    if (c.fuel < 1) {
        c.shield_level = 0;
        c.shield = 0;
    } else {
        const int32_t r = craft_component(c, zr_shield) * (gamer ? gamer->system_power(ce_shield_power) : 0);
        const int32_t step = r * world_tick_ms / 5000;
        if (r != 0 && c.shield_max != 0) {
            const int32_t gap = muldiv_sat(ce_shield_scale, c.shield_command, c.shield_max) - c.shield_level;
            c.shield_level = ce_clamp32(int64_t(c.shield_level) + muldiv_sat(gap, step, 1000) + 1);
        }
    }
    const int32_t w =
        craft_component(c, zr_ion_disruptor) * (gamer ? gamer->system_power(ce_disruptor_power) : 0);
    const int32_t refire = ce_refire_ms(c);
    const int64_t charge = (refire > 0 ? int64_t(muldiv_sat(world_tick_ms * ce_weapon_full, w, refire * 500)) : 0) + 1;
    c.weapon_energy = int32_t(std::min<int64_t>(int64_t(c.weapon_energy) + charge, ce_weapon_full));
}

}  // namespace

int craft_component(const craft_record& craft, int index) {
    if (!gamer || index < 0) return 0;
    const int slot = craft.owner_slot;
    if (craft.kind_carrier) return index < 65 ? gamer->components[index].condition : 0;
    if (craft.kind_fighter && slot >= 1 && slot <= 16)
        return index < 16 ? gamer->fc[slot - 1].components[index].condition : 0;
    if (craft.kind_support && slot >= 17 && slot <= 32)
        return index < 12 ? gamer->sc[slot - 17].components[index].condition : 0;
    if (craft.kind_vehicle && slot >= 33 && slot <= 48)
        return index < 14 ? gamer->oc[slot - 33].components[index].condition : 0;
    return 0;
}

void identify_step(dynamic& target, const dynamic& observer, int32_t amount, bool see_cloaked) {
    if (target.identification == ce_identified) return;
    if (program_log) target.identification = ce_identification_limit + 1;
    if (!see_cloaked && is_cloaked(target)) return;
    if (target.is_person() && is_person_concealed(target)) return;
    if (target.state_bits & 0x20) return;  // docked
    const vec3d gap = vec3d_sub(target.position, observer.position);
    const double distance = std::sqrt(double(gap.x) * gap.x + double(gap.y) * gap.y + double(gap.z) * gap.z);
    const int32_t d = ce_clamp32(int64_t(distance + 31.0));
    // A friend shows itself: it is identified eight times as fast.
    const int32_t factor = target.is_friend(&observer) ? 8 : 1;
    const int32_t m1 = muldiv_sat(target.blink_phase + 1, frame_ms, 1) * factor;
    const int32_t m2 = muldiv_sat(int32_t(target.radius), m1, 1000);
    const int32_t inc = muldiv_sat(amount, m2, d);
    if (int64_t(target.identification) + inc > ce_identification_limit) {
        target.identification = ce_identified;
        if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
    } else {
        target.identification += inc;
    }
}

void craft_update(craft_record& c) {
    if (!c.is_manned()) return;
    if (c.kind_support) ce_support_update(c);
    else if (c.kind_vehicle) ce_vehicle_update(c);
    else if (c.kind_fighter) ce_fighter_update(c);
    else if (c.kind_carrier) ce_carrier_update(c);

    // The record is packed: its fields go to the library by value.
    c.weapon_energy = int32_t(std::clamp<int64_t>(c.weapon_energy, 0, ce_weapon_full));
    c.shield_level = int32_t(std::clamp<int64_t>(c.shield_level, 0, ce_shield_scale));
    // The shield in 32-bit arithmetic: the record's field is an int32.
    c.shield = std::max(0, muldiv_sat(c.shield_level, ce_clamp32(2 * int64_t(c.shield_max) + 1), 100000));
    if (c.kind_carrier) c.shield = muldiv_sat(craft_component(c, zr_shield), c.shield, 100);
    c.shield = int32_t(std::min<int64_t>(c.shield, c.shield_max));
}
