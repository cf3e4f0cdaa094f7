// The player's craft actions on the world around it: the tractor beam and
// the tow it lets go, the carrier's cloak, and the refusals of the gun,
// store and probe launches (power, energy, stores, lock, transit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/world/world_fixture.h"
#include "world/craft_actions.h"
#include "world/craft_stores.h"
#include "world/region_update.h"

namespace {

dynamic* launch_flown = nullptr;

class CraftLaunch : public qvtest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        make_gamer();
        gamer->power[19] = 10;
        asset_handle = asset_class_handles.insert(&asset);
        gamer->asset_cache = asset_handle;
        for (int i = 0; i < 10; ++i) {
            gamer->pod_items[i] = 9999;
            gamer->weapon_items[i] = 9999;
        }
        launch_flown = nullptr;
        dynamics_import.player_craft = [] { return launch_flown; };
        load(space);
        target = make(plain_class);
        target->region = region_handle(space);
        for (int slot : {0, 1, 17}) {
            craft_record& c = *craft_record_at(slot);
            c.flags = object_placed | object_is_dynamic;
            c.region = region_handle(space);
            c.slot_state = slot_in_space;
        }
    }
    void TearDown() override {
        dynamics_import.player_craft = nullptr;
        asset_class_handles.erase(asset_handle);
        delete target;
        WorldFixture::TearDown();
    }
    static craft_record& carrier() { return *craft_record_at(0); }
    static craft_record& fighter() { return *craft_record_at(1); }
    static craft_record& support() { return *craft_record_at(17); }
    static bool posted(const std::string& what) {
        for (const std::string& p : qvtest::radio_posts)
            if (p.find(what) != std::string::npos) return true;
        return false;
    }

    AssetClass asset;
    platform::handle32 asset_handle;
    dynamic* target = nullptr;
};

TEST_F(CraftLaunch, TheTractorLocksOnlyWithItsSystemFuelAndBeam) {
    struct row {
        const char* name;
        int slot;
        bool has_target, has_system, fuelled;
        int beam;
        bool locks, damaged_notice;
    };
    const row rows[] = {
        {"carrier", 0, true, true, true, 80, true, false},
        {"no target", 0, false, true, true, 80, false, false},
        {"no tractor system", 0, true, false, true, 80, false, false},
        {"no fuel", 0, true, true, false, 80, false, false},
        {"weak beam", 0, true, true, true, 19, false, true},
        {"support craft", 17, true, true, false, 20, true, false},
        {"fighter", 1, true, true, true, 80, false, false},
    };
    for (const row& r : rows) {
        craft_record& c = *craft_record_at(r.slot);
        asset.system_excludes.clear();
        if (!r.has_system) asset.system_excludes = {29, 10};
        gamer->components[29].condition = int8_t(r.beam);
        gamer->sc[0].components[10].condition = int8_t(r.beam);
        c.power_store = r.fuelled ? 10 : 0;
        // The support craft reads the player's own asset while the carrier
        // is not out (the fixture's asset lists no support-craft classes).
        carrier().slot_state = r.slot == 17 ? slot_aboard : slot_in_space;
        c.craft_target = r.has_target ? head_handle(target) : platform::handle32{};
        c.tow_target = {};
        c.shield_level = 20000;
        c.shield_command = 300;
        qvtest::radio_posts.clear();
        c.engage_tractor();
        EXPECT_EQ(bool(c.tow_target), r.locks) << r.name;
        // Locking lowers the shields at once; a refusal keeps them.
        EXPECT_EQ(c.shield_level == 0, r.locks) << r.name;
        EXPECT_EQ(posted("0:MAINLOOP_TRACTOR_DAMAGED:1000"), r.damaged_notice) << r.name;
        if (r.locks) EXPECT_EQ(int(c.tow_after()), 4) << r.name;
        c.craft_target = {};
    }
}

TEST_F(CraftLaunch, ReleasingTheTowFreesBothEndsOutsideATransit) {
    craft_record& c = carrier();
    c.tow_target = head_handle(target);
    target->towed_by = head_handle(&c);
    c.transit = head_handle(target);  // any transit record holds the tow
    c.release_tow();
    EXPECT_TRUE(c.tow_target);
    c.transit = {};
    c.release_tow();
    EXPECT_FALSE(c.tow_target);
    EXPECT_FALSE(target->towed_by);
    EXPECT_TRUE(posted("8:ZRV88ITO:500"));
    // Nothing towed: nothing said.
    qvtest::radio_posts.clear();
    c.release_tow();
    EXPECT_TRUE(qvtest::radio_posts.empty());
}

TEST_F(CraftLaunch, TheCarriersCloakNeedsItsSystemPowerAndACharge) {
    struct row {
        const char* name;
        int before, cell, energy;
        bool has_system;
        int after;
        const char* said;
    };
    const row rows[] = {
        {"engages", cloak_off, 1, 0, true, cloak_engaging, "8:ZRV87CTO"},
        {"on its energy", cloak_off, 0, 500, true, cloak_engaging, "8:ZRV87CTO"},
        {"no charge", cloak_off, 0, 0, true, cloak_off, "1:ZRV97CCE:1000"},
        {"no system", cloak_off, 1, 0, false, cloak_off, nullptr},
        {"engaging", cloak_engaging, 1, 0, true, cloak_engaging, nullptr},
        {"on", cloak_on, 1, 0, true, cloak_on, nullptr},
        {"turned back", cloak_disengaging, 1, 0, true, cloak_engaging, "8:ZRV87CTO"},
    };
    craft_record& c = carrier();
    for (const row& r : rows) {
        asset.system_excludes.clear();
        if (!r.has_system) asset.system_excludes = {20};
        gamer->items[58] = int16_t(r.cell);
        c.cloak_energy = r.energy;
        c.cloak_state = r.before;
        qvtest::radio_posts.clear();
        c.cloak_on();
        EXPECT_EQ(int(c.cloak_state), r.after) << r.name;
        if (r.said) EXPECT_TRUE(posted(r.said)) << r.name;
        else EXPECT_TRUE(qvtest::radio_posts.empty()) << r.name;
    }
    // Without the cloak's power (the carrier flown, its reactor off) the crew says so.
    launch_flown = &c;
    c.cloak_state = cloak_off;
    c.cloak_on();
    EXPECT_TRUE(posted("1:MAINLOOP_NO_CLOAK_POWER:500"));
    EXPECT_EQ(int(c.cloak_state), cloak_off);
    // Off: only the carrier, and only while it is on or fading out.
    for (int state : {cloak_off, cloak_disengaging}) {
        c.cloak_state = state;
        qvtest::radio_posts.clear();
        c.cloak_off();
        EXPECT_EQ(int(c.cloak_state), state);
        EXPECT_TRUE(qvtest::radio_posts.empty());
    }
    c.cloak_state = cloak_on;
    c.cloak_off();
    EXPECT_NE(int(c.cloak_state), cloak_on);
    EXPECT_TRUE(posted("8:ZRV87DTO"));
    fighter().cloak_state = cloak_on;
    fighter().cloak_off();
    EXPECT_EQ(int(fighter().cloak_state), cloak_on);
}

TEST_F(CraftLaunch, LaunchesAreRefusedWithoutEnergyStoresLockOrPower) {
    craft_record& c = fighter();
    // Guns without weapon energy and without a ready disruptor: nothing, nothing spent.
    c.weapon_power = 5;
    c.weapon_energy = 10;
    EXPECT_EQ(c.launch(1), nullptr);
    EXPECT_EQ(c.launch(3), nullptr);
    EXPECT_EQ(int(c.weapon_energy), 10);
    // Unknown kinds and a craft in transit launch nothing.
    EXPECT_EQ(c.launch(2), nullptr);
    c.transit = head_handle(target);
    c.weapon_energy = 30000;
    EXPECT_EQ(c.launch(1), nullptr);
    EXPECT_EQ(int(c.weapon_energy), 30000);
    c.transit = {};

    // The store weapon: no store slot selected.
    craft_record& cc = carrier();
    cc.targets()[0].store_slot = 0x80;
    EXPECT_EQ(cc.launch(4), nullptr);
    // A missile slot, but the carrier's weapons have no power (its reactor is off).
    gamer->weapon_items[0] = 300;
    gamer->items[300] = 1;
    cc.targets()[0].store_slot = 0;
    launch_flown = &cc;
    EXPECT_EQ(cc.launch(4), nullptr);
    EXPECT_TRUE(posted("8:ZRV87NTO:500"));
    // With power but without a target or a lock the missile stays in its launcher.
    launch_flown = nullptr;
    for (int lock : {0, 1}) {
        cc.targets()[0].state = uint8_t(lock);
        cc.craft_target = lock ? platform::handle32{} : head_handle(target);
        EXPECT_EQ(cc.launch(4), nullptr) << lock;
        EXPECT_EQ(int(gamer->weapon_items[0]), 300) << lock;
    }
}

// The fire keys' requests reach the flown craft at its next update: the main
// weapon fires its guns on weapon energy (the turrets of a class without gun
// mounts), the store weapon goes to the selected store; nothing while the
// weapons are not engaged or without guns, and the requests of
// the tick are gone after it, served or not.
TEST_F(CraftLaunch, TheFireRequestsFireTheFlownCraftAtItsUpdate) {
    struct row {
        const char* name;
        bool engaged, has_mounts;
        int mount_count, turret_count;
        bool fires;
    };
    const row rows[] = {
        {"guns", true, true, 2, 0, true},
        {"turrets only", true, true, 0, 2, true},
        {"not engaged", false, true, 2, 0, false},
        {"no guns", true, false, 2, 0, false},
        {"neither", true, true, 0, 0, false},
    };
    craft_record& c = fighter();
    regions[space].add_dynamic(&c, nullptr);
    launch_flown = &c;
    // The fighter reads the player's own asset while the carrier is not out.
    carrier().slot_state = 0;
    c.class_index = int16_t(plain_class);
    c.objdef = c.core_def = objdef_handle(plain_class);
    c.engines_on = 1;  // the weapons' power
    c.weapon_power = 5;
    c.think_countdown = 1 << 30;
    const int32_t cost = 15 * 30000 / 20;
    for (const row& r : rows) {
        objdef_table[plain_class].mount_count = int16_t(r.mount_count);
        objdef_table[plain_class].turret_count = int16_t(r.turret_count);
        c.weapons_engaged = r.engaged;
        if (r.has_mounts) c.mounts = block_alloc(8, "test", __LINE__);
        c.weapon_energy = 30000;
        launch_requests = 0;
        region_update_dynamics(100, regions[space], true);
        EXPECT_EQ(int(c.weapon_energy), 30000) << r.name << ": no key, no shot";
        launch_requests = launch_main_weapon;
        region_update_dynamics(100, regions[space], true);
        EXPECT_EQ(int(c.weapon_energy), r.fires ? 30000 - cost : 30000) << r.name;
        EXPECT_EQ(int(launch_requests), 0) << r.name;
        block_free(c.mounts);
    }
    objdef_table[plain_class].mount_count = objdef_table[plain_class].turret_count = 0;
    regions[space].remove_dynamic(&c, false);

    // The store weapon: the carrier's selected missile asks for the weapons'
    // power (its reactor is off: the crew says so), only on its own request.
    craft_record& cc = carrier();
    cc.slot_state = slot_in_space;
    regions[space].add_dynamic(&cc, nullptr);
    launch_flown = &cc;
    cc.think_countdown = 1 << 30;
    cc.weapons_engaged = 1;
    cc.tubes = block_alloc(8, "test", __LINE__);
    gamer->weapon_items[0] = 300;
    gamer->items[300] = 1;
    cc.targets()[0].store_slot = 0;
    for (uint8_t requests : {launch_main_weapon, launch_store_weapon}) {
        qvtest::radio_posts.clear();
        launch_requests = requests;
        region_update_dynamics(100, regions[space], true);
        EXPECT_EQ(posted("8:ZRV87NTO:500"), requests == launch_store_weapon) << int(requests);
        EXPECT_EQ(int(launch_requests), 0);
    }
    block_free(cc.tubes);
    regions[space].remove_dynamic(&cc, false);
}

TEST_F(CraftLaunch, AProbeNeedsALoadedPodAndPower) {
    craft_record& c = carrier();
    // Pods hold no probe item: nothing leaves, nothing changes.
    EXPECT_EQ(probe_launch(0), nullptr);
    EXPECT_EQ(c.launch(5), nullptr);
    EXPECT_EQ(int(c.probes[0].state), 0);
    EXPECT_EQ(int(gamer->pod_states[0]), 0);
    // Without the probe system's power the crew says so, loaded or not.
    gamer->pod_items[0] = 196;
    launch_flown = &c;
    EXPECT_EQ(probe_launch(0), nullptr);
    EXPECT_TRUE(posted("3:ZRV83KCM:1000"));
    EXPECT_EQ(int(gamer->pod_states[0]), 0);
    // Outside the ten pods, and in transit, nothing.
    launch_flown = nullptr;
    EXPECT_EQ(probe_launch(10), nullptr);
    EXPECT_EQ(probe_launch(-1), nullptr);
    c.transit = head_handle(target);
    EXPECT_EQ(probe_launch(0), nullptr);
    c.transit = {};
}

}  // namespace
