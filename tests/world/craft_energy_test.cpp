// The manned craft's energy economy: the refill from the power store, the
// sharing among the rates with and without enough energy, the shield moving
// towards its command, the gun charge by refire time, the carrier's reactor,
// sun, shields and disruptor charge from its components, and the sensors'
// identification of the current target by craft kind.
#include <gtest/gtest.h>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "tests/world/world_fixture.h"
#include "world/craft_energy.h"
#include "world/world_services.h"

namespace {

vec3d energy_sun{0, 0, 1};
dynamic* energy_flown = nullptr;

class CraftEnergy : public qvtest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        make_gamer();
        gamer->power[19] = 10;  // without an asset every system reads the last power entry
        objdef_table[plain_class].reload_ms = 500;
        frame_ms = 100;
        for (int slot : {0, 1, 17, 33}) {
            craft_record& c = *craft_record_at(slot);
            c.reset_systems();
            c.slot_state = slot_in_space;
            c.class_index = plain_class;
            c.objdef = c.core_def = objdef_handle(plain_class);
            c.weapon_energy = 0;
            c.power_store = 0;
            c.fuel = 10;
        }
        energy_sun = {0, 0, 1};
        world_import.sun_direction = [](vec3d* d) {
            *d = energy_sun;
            return true;
        };
        energy_flown = nullptr;
        dynamics_import.player_craft = [] { return energy_flown; };
    }
    void TearDown() override {
        dynamics_import.player_craft = nullptr;
        transit_mode = 0;
        WorldFixture::TearDown();
    }
    static craft_record& carrier() { return *craft_record_at(0); }
    static craft_record& fighter() { return *craft_record_at(1); }
    static craft_record& support() { return *craft_record_at(17); }
    static craft_record& vehicle() { return *craft_record_at(33); }
};

TEST_F(CraftEnergy, TheRefillAndTheSharingFeedTheGunsAndShields) {
    struct row {
        const char* name;
        int gun, energy, engines, store;
        int shield_command, shield_level;
        int energy_after, weapon_after, store_after, shield_level_after;
    };
    // shield_max 1000; gun rows with refire 500 ask 2001 a tick.
    const row rows[] = {
        // All demand met: 2001 x 3 charge.
        {"enough", 100, 30000, 0, 0, 0, 0, 27999, 6003, 0, 0},
        // A shortfall: every rate gets the same share (999 of 2001).
        {"shortfall", 100, 1000, 0, 0, 0, 0, 0, 2997, 0, 0},
        // No energy at all hands out nothing (never a negative amount).
        {"empty", 100, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // Engines on: a tenth of the gap refills from the store.
        {"refill", 0, 22767, 1, 10000000, 0, 0, 23766, 3, 9999000, 0},
        // The refill never takes more than the store holds.
        {"store limit", 0, 22767, 1, 300, 0, 0, 23066, 3, 0, 0},
        // Engines off: the energy only falls.
        {"engines off", 0, 22767, 0, 10000000, 0, 0, 22766, 3, 10000000, 0},
        // A shield gap of 1000 asks rate 2 for 500 and moves the level 100.
        {"shield up", 0, 30000, 0, 0, 1000, 49000, 29499, 3, 0, 49100},
        {"shield down", 0, 30000, 0, 0, 0, 1000, 29499, 3, 0, 900},
    };
    for (const row& r : rows) {
        craft_record& c = fighter();
        c.reset_systems();
        gamer->fc[0].components[11].condition = int8_t(r.gun);
        c.energy = r.energy;
        c.engines_on = uint8_t(r.engines);
        c.power_store = r.store;
        c.weapon_energy = 0;
        c.shield_max = 1000;
        c.shield_command = int16_t(r.shield_command);
        c.shield_level = r.shield_level;
        craft_update(c);
        EXPECT_EQ(int(c.energy), r.energy_after) << r.name;
        EXPECT_EQ(int(c.weapon_energy), r.weapon_after) << r.name;
        EXPECT_EQ(int(c.power_store), r.store_after) << r.name;
        EXPECT_EQ(int(c.shield_level), r.shield_level_after) << r.name;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(int(c.rates[i][0]), 0) << r.name << " rate " << i;
    }
    // The fuel count of the FC record shows the store in millions.
    fighter().power_store = 10999999;
    craft_update(fighter());
    EXPECT_EQ(int(gamer->fc[0].reactor_charge), 10);
    // The shield follows the level, in 32 bits, within its maximum.
    fighter().shield_max = 40000;
    fighter().shield_command = 32767;  // target 40958: the level falls 905 to 49095
    fighter().shield_level = 50000;
    fighter().energy = 30000;
    craft_update(fighter());
    EXPECT_EQ(int(fighter().shield_level), 49095);
    EXPECT_EQ(int(fighter().shield), 39276);
}

TEST_F(CraftEnergy, ChargeAndShieldStayInTheirRangesAndOnlyMannedCraftRun) {
    craft_record& c = vehicle();
    gamer->oc[0].components[8].condition = 100;
    c.energy = 30000;
    c.weapon_energy = 29000;
    craft_update(c);
    EXPECT_EQ(int(c.weapon_energy), 30000);
    EXPECT_EQ(int(gamer->oc[0].energy), 0);
    // A craft without shields has a shield target of 0 and no shield.
    c.shield_max = 0;
    c.shield_command = 100;
    c.shield_level = 0;
    craft_update(c);
    EXPECT_EQ(int(c.shield), 0);
    EXPECT_EQ(int(c.shield_level), 0);
    // Aboard (slot state 0) nothing moves.
    c.slot_state = slot_aboard;
    c.weapon_energy = 5;
    craft_update(c);
    EXPECT_EQ(int(c.weapon_energy), 5);
    // A support craft has no guns to charge.
    support().energy = 30000;
    craft_update(support());
    EXPECT_EQ(int(support().weapon_energy), 0);
    EXPECT_EQ(int(support().energy), 30000);
}

TEST_F(CraftEnergy, TheCarrierRunsOnItsComponentsAndPower) {
    craft_record& c = carrier();
    GAMER_CLASS& g = *gamer;
    g.components[51].condition = 100;  // reactor
    g.components[50].condition = 80;   // its cooling
    g.components[54].condition = 50;   // its core
    g.components[56].condition = 100;  // solar panels
    g.components[59].condition = 60;
    g.components[64].condition = 100;  // shield
    g.components[24].condition = 100;  // ion disruptor array
    c.shield_max = 1000;
    c.shield_command = 1000;
    craft_update(c);
    EXPECT_EQ(int(c.energy), 40);
    EXPECT_EQ(int(c.solar_power), 80);
    EXPECT_EQ(int(g.aux_power), 80);
    // r = 100 x 10 power: a step of 20 per mille of the gap, plus one.
    EXPECT_EQ(int(c.shield_level), 1001);
    EXPECT_EQ(int(c.shield), 20);
    // 30000 x tick x (100 x 10) / (refire 500 x 500), plus one.
    EXPECT_EQ(int(c.weapon_energy), 12001);

    // The sun under the deck gives nothing; half a shield component halves the shield.
    energy_sun = {0, 0, -1};
    g.components[64].condition = 50;
    c.shield_level = 50000;
    craft_update(c);
    EXPECT_EQ(int(c.solar_power), 0);
    EXPECT_EQ(int(c.shield), 500);

    // No fuel: no shields whatever the command; a zero maximum holds them at 0.
    for (int fuel : {0, -5}) {
        c.fuel = fuel;
        c.shield_level = 30000;
        craft_update(c);
        EXPECT_EQ(int(c.shield_level), 0) << fuel;
        EXPECT_EQ(int(c.shield), 0) << fuel;
    }
    c.fuel = 10;
    c.shield_max = 0;
    c.shield_level = 0;
    craft_update(c);
    EXPECT_EQ(int(c.shield_level), 0);
    EXPECT_EQ(int(c.shield), 0);
    // Without the disruptor's power no charge beyond the one point.
    g.power[19] = 0;
    c.weapon_energy = 100;
    craft_update(c);
    EXPECT_EQ(int(c.weapon_energy), 101);
}

TEST_F(CraftEnergy, SensorsIdentifyTheTargetByCraftKind) {
    load(space);
    regions[space].probe_coverage = 150;
    dynamic* target = make(plain_class);
    target->region = region_handle(space);
    // Radius 1000, 100 ms frames, 69 away: the amount passes through 1:1.
    target->radius = 1000;
    target->position = vec3d(69, 0, 0);
    for (int i : {3, 10, 14}) gamer->fc[0].components[i].condition = 100;
    gamer->sc[0].components[7].condition = 90;  // only the scanner: (30 x 20 x 100) / 10000 = 6
    for (int i : {3, 12, 13}) gamer->components[i].condition = 100;
    struct row {
        const char* name;
        craft_record* craft;
        int sensors, keep;
        int32_t gain;
    };
    // (130 x 120 x 110) / 10000 = 171 for small craft; the carrier's
    // (120 x 120 x 150) / 1000 = 2160. K x S: 2 x 3 .. 3 x 10.
    const row rows[] = {
        {"fighter", &fighter(), 0, 0, 171 * 6},
        {"fighter sensors", &fighter(), 1, 0, 171 * 20},
        {"fighter keep", &fighter(), 1, 1, 171 * 30},
        // 2500 per unit, times coverage 150 / 25.
        {"support craft", &support(), 0, 0, 6 * 6 * 2500 * 6},
        {"carrier", &carrier(), 1, 0, 2160 * 20},
        {"vehicle", &vehicle(), 1, 1, 0},  // a ground vehicle has no sensors for it
    };
    for (const row& r : rows) {
        target->identification = 0;
        r.craft->craft_target = head_handle(target);
        r.craft->sensor_state = uint8_t(r.sensors);
        r.craft->keep_target = uint8_t(r.keep);
        r.craft->energy = 30000;
        craft_update(*r.craft);
        EXPECT_EQ(int(target->identification), r.gain) << r.name;
        r.craft->craft_target = {};
    }
    // Coverage below 25 changes nothing.
    regions[space].probe_coverage = 20;
    target->identification = 0;
    support().craft_target = head_handle(target);
    craft_update(support());
    EXPECT_EQ(int(target->identification), 6 * 6 * 2500);
    support().craft_target = {};
    delete target;
}

TEST_F(CraftEnergy, IdentificationStepsAndItsRefusals) {
    dynamic* target = make(plain_class);
    dynamic* observer = make(plain_class);
    target->radius = 10;
    target->position = vec3d(969, 0, 0);  // 1000 with the 31 added
    struct row {
        const char* name;
        int32_t before;
        int cloak, docked, blink;
        bool see_cloaked;
        int32_t after;
    };
    const row rows[] = {
        {"plain", 0, 0, 0, 0, false, 1000},
        {"blinking", 0, 0, 0, 2, false, 3000},
        {"cloaked", 0, 2, 0, 0, false, 0},
        {"cloaked, seen", 0, 2, 0, 0, true, 1000},
        {"docked", 0, 0, 0x20, 0, false, 0},
        {"identified", 0x7fffffff, 0, 0, 0, false, 0x7fffffff},
        {"crossing", 0x7fffff - 500, 0, 0, 0, false, 0x7fffffff},
        {"just below", 0x7fffff - 1000, 0, 0, 0, false, 0x7fffff},
    };
    // A friend (one race, a harmless caste) is identified eight times as fast.
    alliance_init();
    observer->race = observer->caste = target->race = target->caste = 1;
    ASSERT_TRUE(target->is_friend(observer));
    identify_step(*target, *observer, 1000000, false);
    EXPECT_EQ(int(target->identification), 8000);
    target->add_relation(observer, true);
    ASSERT_FALSE(target->is_friend(observer));
    for (const row& r : rows) {
        target->identification = r.before;
        target->cloak_state = uint8_t(r.cloak);
        target->state_bits = uint8_t(r.docked);
        target->blink_phase = int8_t(r.blink);
        qvtest::contact_rebuilds = 0;
        identify_step(*target, *observer, 1000000, r.see_cloaked);
        EXPECT_EQ(int(target->identification), r.after) << r.name;
        EXPECT_EQ(qvtest::contact_rebuilds, std::string(r.name) == "crossing" ? 1 : 0) << r.name;
    }
    target->free_relations();
    observer->free_relations();
    delete target;
    delete observer;
}

TEST_F(CraftEnergy, APlayerCraftsEnginesRunOnTheirComponent) {
    gamer->components[52].condition = 90;
    gamer->fc[0].components[7].condition = 70;
    gamer->sc[0].components[4].condition = 60;
    gamer->oc[0].components[6].condition = 50;
    struct row {
        craft_record* craft;
        int engines, power, expected;
    };
    const row rows[] = {
        {&carrier(), 1, 10, 90}, {&carrier(), 1, 4, 0}, {&carrier(), 0, 10, 0}, {&fighter(), 1, 10, 70},
        {&fighter(), 0, 10, 0},  {&support(), 1, 0, 60}, {&vehicle(), 1, 0, 50},
    };
    for (const row& r : rows) {
        r.craft->engines_on = uint8_t(r.engines);
        gamer->power[19] = int16_t(r.power);
        EXPECT_EQ(engine_efficiency(*r.craft), r.expected) << r.craft->owner_slot << " " << r.engines;
    }
    // A transition sequence flies the player's craft at full power.
    fighter().engines_on = 0;
    energy_flown = &fighter();
    transit_mode = 1;
    EXPECT_EQ(engine_efficiency(fighter()), 100);
    support().engines_on = 0;
    EXPECT_EQ(engine_efficiency(support()), 0);
}

}  // namespace
