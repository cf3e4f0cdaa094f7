// The craft records: layout and raw images in both layouts, start-up set-up
// and reset by slot group, passengers, the radar mode, targets dropped and
// forgotten across the table, probe slots and coverage, the player's race.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/test_support.h"
#include "tests/world/world_fixture.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region.h"

namespace {

using platform::handle32;
using qvtest::contact_rebuilds;
using qvtest::radio_posts;

class CraftRecords : public qvtest::WorldFixture {};

std::vector<uint8_t> craft_part(const craft_record& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r) + sizeof(dynamic);
    return {p, p + craft_part_bytes};
}

TEST_F(CraftRecords, ImageRoundTripsTheCraftPartInBothLayoutsAndKeepsTheTargetSlots) {
    for (record_layout layout : {record_layout::multiplayer, record_layout::single_player}) {
        SCOPED_TRACE(layout == record_layout::multiplayer ? "multiplayer" : "single-player");
        craft_record& source = *craft_record_at(5);
        craft_record& dest = *craft_record_at(6);
        source.energy = 1234;
        source.radar_mode = 1;
        source.passengers[3] = 42;
        source.cleared_block[99] = 7;
        source.transform_2.origin = {1, 2, 3};
        source.shield = 555;
        dynamic* other = make(plain_class);
        source.craft_target = head_handle(other);
        source.probes[2].object = head_handle(other);
        source.drones[15] = head_handle(other);
        source.planet_location = handle32{77};
        handle32 own = dest.target_slots;
        ASSERT_TRUE(own);

        std::vector<uint8_t> image(craft_image_size(layout));
        EXPECT_EQ(image.size(), layout == record_layout::multiplayer ? 5750u : 5128u);
        ASSERT_TRUE(craft_write_image(source, layout, image));
        ASSERT_TRUE(craft_read_image(image, layout, dest));

        EXPECT_EQ(dest.target_slots, own);  // the reader's own array, not the writer's
        EXPECT_EQ(dest.craft_target, handle32{});
        EXPECT_EQ(dest.probes[2].object, handle32{});
        EXPECT_EQ(dest.drones[15], handle32{});
        EXPECT_EQ(dest.planet_location, handle32{});
        EXPECT_EQ(int{dest.shield}, 555);
        // Apart from its references the craft part comes back byte for byte.
        source.craft_target = source.probes[2].object = source.drones[15] = source.planet_location = {};
        handle32 sources_own = source.target_slots;
        source.target_slots = own;
        EXPECT_EQ(craft_part(dest), craft_part(source));
        source.target_slots = sources_own;
        delete other;
    }
    std::vector<uint8_t> wrong(5749);
    EXPECT_FALSE(craft_write_image(*craft_record_at(1), record_layout::multiplayer, wrong));
    int32_t before = craft_record_at(1)->energy;
    EXPECT_FALSE(craft_read_image(wrong, record_layout::multiplayer, *craft_record_at(1)));
    EXPECT_EQ(int{craft_record_at(1)->energy}, int{before});
}

TEST_F(CraftRecords, StartUpAndResetGiveEachSlotGroupItsValues) {
    struct row {
        int slot;
        int weapons_engaged;
        int target_slots;
        int used;
        int kind_flags[6];
    };
    const row rows[] = {
        {0, 1, 9, 9, {1, 0, 0, 0, 0, 0}},  {1, 1, 1, 1, {0, 1, 0, 0, 0, 0}},  {16, 1, 1, 1, {0, 1, 0, 0, 0, 0}},
        {17, 0, 1, 0, {0, 0, 1, 0, 0, 0}}, {32, 0, 1, 0, {0, 0, 1, 0, 0, 0}}, {33, 1, 1, 1, {0, 0, 0, 1, 0, 0}},
        {48, 1, 1, 1, {0, 0, 0, 1, 0, 0}}, {49, 0, 1, 0, {0, 0, 0, 0, 1, 0}}, {65, 0, 1, 0, {0, 0, 0, 0, 1, 0}},
        {66, 0, 1, 0, {0, 0, 0, 0, 1, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.slot);
        craft_record& c = *craft_record_at(r.slot);
        c.weapons_engaged = 9;
        c.passengers[0] = 3;
        c.craft_bits = 0xFF;
        c.probes[4].item = 196;
        c.reset();
        EXPECT_EQ(int{c.owner_slot}, r.slot);
        EXPECT_EQ(int{c.weapons_engaged}, r.weapons_engaged);
        EXPECT_EQ(c.targets().size(), size_t(r.target_slots));
        EXPECT_EQ(c.used_target_slots(), r.used);
        const uint8_t kinds[6] = {c.kind_carrier, c.kind_fighter, c.kind_support,
                                  c.kind_vehicle, c.kind_team,    c.kind_body};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(int{kinds[k]}, r.kind_flags[k]) << "kind " << k;
        for (const target_slot& t : c.targets()) {
            EXPECT_EQ(int{t.store_slot}, 255);
            EXPECT_EQ(t.target, handle32{});
        }
        EXPECT_EQ(int{c.passengers[0]}, 255);
        EXPECT_EQ(int{c.craft_bits}, 0x20);  // only bit 5 survives a reset
        EXPECT_EQ(int{c.probes[4].item}, 9999);
        EXPECT_EQ(int{c.radar_mode}, 2);
        EXPECT_EQ(int{c.radar_mask}, 0x63FD);
        EXPECT_EQ(int{c.weapon_energy}, 29999);
        EXPECT_EQ(int{c.power_store}, 10000);
        EXPECT_EQ(int{c.rates[2][2]}, 1000);
        EXPECT_EQ(int{c.rates[0][4]}, 1000);
        EXPECT_EQ(int{c.index_word}, -1);
        EXPECT_EQ(int{c.damaged_component}, -1);
        EXPECT_EQ(int{c.shield_command}, 20);
    }
    // Start-up turns the display toggles on for every slot but the carrier's.
    for (int slot : {0, 1, 40}) {
        craft_record& c = *craft_record_at(slot);
        std::memset(c.display_toggles, 0, 3);
        craft_record_setup(slot);
        EXPECT_EQ(int{c.display_toggles[0]} + c.display_toggles[1] + c.display_toggles[2], slot == 0 ? 0 : 3);
    }
    // Systems reset alone leaves the rest.
    craft_record& c = *craft_record_at(3);
    c.radar_mode = 0;
    c.pilot_life = 5;
    c.glitches[2][4] = 1;
    c.reset_systems();
    EXPECT_EQ(int{c.radar_mode}, 0);
    EXPECT_EQ(int{c.pilot_life}, 100);
    EXPECT_EQ(int{c.glitches[2][4]}, 0);
}

TEST_F(CraftRecords, PassengersRadarModeAndManning) {
    craft_record& c = *craft_record_at(17);
    EXPECT_FALSE(c.has_passengers());
    EXPECT_TRUE(c.add_passenger(7));
    EXPECT_TRUE(c.add_passenger(7));  // already aboard: not stored twice
    EXPECT_TRUE(c.remove_passenger(7));
    EXPECT_FALSE(c.has_passenger(7));
    EXPECT_FALSE(c.remove_passenger(7));
    for (int id = 0; id < 64; ++id) ASSERT_TRUE(c.add_passenger(100 + id));
    EXPECT_FALSE(c.add_passenger(200));  // the 65th different id
    EXPECT_TRUE(c.add_passenger(163));   // one aboard is still accepted
    EXPECT_TRUE(c.has_passengers());

    contact_rebuilds = 0;
    c.set_radar_mode(2);  // its mode already
    EXPECT_EQ(contact_rebuilds, 0);
    c.set_radar_mode(3);
    EXPECT_EQ(int{c.radar_mode}, 3);
    EXPECT_EQ(contact_rebuilds, 1);

    for (int state = 0; state <= 5; ++state) {
        c.slot_state = uint8_t(state);
        EXPECT_EQ(c.is_manned(), state == 1 || state == 5) << state;
    }
}

// Targets of the carrier's nine slots and a fighter's one; a support craft
// has none in use and keeps its slot; the region's objects drop it too.
TEST_F(CraftRecords, DropAsTargetClearsSlotsTargetsAndTrackedLists) {
    load(space);
    dynamic* cloaker = make(plain_class);
    dynamic* hunter = make(plain_class);
    dynamic* missile = make(missile_class);
    regions[space].add_dynamic(cloaker, nullptr);
    regions[space].add_dynamic(hunter, nullptr);
    regions[space].add_dynamic(missile, nullptr);
    handle32 h = head_handle(cloaker);
    hunter->target = missile->target = h;
    hunter->tracked = block_alloc(2 * sizeof(handle32), "test", __LINE__);
    std::memcpy(block_bytes(hunter->tracked).data() + 4, &h, 4);
    hunter->tracked_count = 2;
    last_launched = head_handle(hunter);

    craft_record& carrier = *craft_record_at(0);
    craft_record& fighter = *craft_record_at(2);
    craft_record& shuttle = *craft_record_at(20);
    for (target_slot& t : carrier.targets()) {
        t.target = h;
        t.state = 4;
        t.store_slot = 3;
    }
    fighter.targets()[0].target = h;
    fighter.targets()[0].store_slot = 1;
    shuttle.targets()[0].target = h;
    carrier.craft_target = shuttle.craft_target = h;
    int forgotten = 0;
    static int* seen = nullptr;
    seen = &forgotten;
    world_import.tacops_forget_object = [](object_core*) { ++*seen; };

    cloaker->drop_as_target();

    EXPECT_EQ(carrier.craft_target, handle32{});
    EXPECT_EQ(shuttle.craft_target, handle32{});
    // Slot 0 loses its target and state and keeps its index; the others are cleared whole.
    EXPECT_EQ(carrier.targets()[0].target, handle32{});
    EXPECT_EQ(int{carrier.targets()[0].state}, 0);
    EXPECT_EQ(int{carrier.targets()[0].store_slot}, 3);
    for (size_t s = 1; s < 9; ++s) {
        EXPECT_EQ(carrier.targets()[s].target, handle32{});
        EXPECT_EQ(int{carrier.targets()[s].store_slot}, 255) << s;
    }
    EXPECT_EQ(fighter.targets()[0].target, handle32{});
    EXPECT_EQ(int{fighter.targets()[0].store_slot}, 1);
    EXPECT_EQ(shuttle.targets()[0].target, h);  // not a targeting kind
    EXPECT_EQ(forgotten, 1);
    EXPECT_EQ(hunter->target, handle32{});
    EXPECT_EQ(last_launched, handle32{});
    EXPECT_EQ(missile->target, h);  // a missile keeps its target
    handle32 tracked;
    std::memcpy(&tracked, block_bytes(hunter->tracked).data() + 4, 4);
    EXPECT_EQ(tracked, handle32{});
}

TEST_F(CraftRecords, ForgettingAnObjectClearsTargetsAndDetachesProbesAndDrones) {
    load(space);
    GAMER_CLASS& g = make_gamer();
    g.pod_items[3] = 196;
    g.pod_states[3] = 10;
    dynamic* probe = make(probe_class);
    dynamic* drone = make(drone_class);
    regions[space].add_dynamic(probe, nullptr);
    regions[space].add_dynamic(drone, nullptr);
    craft_record& carrier = *craft_record_at(0);
    craft_record& fighter = *craft_record_at(1);
    handle32 hp = head_handle(probe), hd = head_handle(drone);
    carrier.probes[5].object = hp;
    carrier.probes[5].pod = 3;
    carrier.probes[5].state = 2;
    carrier.drones[4] = hd;
    fighter.held_object = hp;
    fighter.targets()[0].target = hp;
    fighter.targets()[0].state = 2;
    EXPECT_TRUE(probe->is_player_probe());
    EXPECT_TRUE(probe->is_player_asset());
    EXPECT_EQ(drone->drone_record(), &g.drones[4]);
    EXPECT_EQ(probe->drone_record(), nullptr);
    EXPECT_FALSE(drone->is_player_probe());

    // An active probe leaving keeps its slot; the craft forget it as a target.
    regions[space].remove_dynamic(probe, true);
    EXPECT_EQ(fighter.held_object, handle32{});
    EXPECT_EQ(fighter.targets()[0].target, handle32{});
    EXPECT_EQ(int{fighter.targets()[0].state}, 0);
    EXPECT_EQ(carrier.probes[5].object, hp);

    // Once it is no longer active, its pod is reloaded (no engineer aboard:
    // empty) and the slot cleared.
    start_log();
    probe->life = life_destroyed;
    forget_dynamic(probe, true);
    std::string log = stop_log();
    EXPECT_EQ(carrier.probes[5].object, handle32{});
    EXPECT_EQ(int{carrier.probes[5].item}, 9999);
    EXPECT_EQ(int{g.pod_states[3]}, 9);
    EXPECT_EQ(int{g.pod_items[3]}, 9999);
    EXPECT_EQ(log, "Probe in slot 3 detached\n");

    drone->life = life_destroyed;
    regions[space].remove_dynamic(drone, true);
    EXPECT_EQ(carrier.drones[4], handle32{});
    delete probe;
    delete drone;
}

// A detached probe's pod is reloaded from the stock only by a skilled
// research engineer on station.
TEST_F(CraftRecords, ReloadPodNeedsTheResearchEngineerAndStock) {
    GAMER_CLASS& g = make_gamer();
    PERSON_CLASS engineer;
    g.officers[7] = engineer.handle();
    struct row {
        int duty, skill, stock, item;
        int state_after, item_after, stock_after;
    };
    const row rows[] = {
        {duty_code::on_station, 80, 2, 197, 6, 197, 1},
        {duty_code::on_station, 74, 2, 197, 9, 9999, 2},
        {duty_code::none, 90, 2, 197, 9, 9999, 2},
        {duty_code::on_station, 80, 0, 197, 9, 9999, 0},
        {duty_code::on_station, 80, 2, 9999, 9, 9999, 2},
    };
    for (const row& r : rows) {
        engineer.duty = int16_t(r.duty);
        engineer.skill = uint8_t(r.skill);
        g.items[197] = int16_t(r.stock);
        g.pod_items[2] = int16_t(r.item);
        g.pod_states[2] = 10;
        g.reload_pod(2);
        EXPECT_EQ(int{g.pod_states[2]}, r.state_after) << r.duty << " " << r.skill << " " << r.stock;
        EXPECT_EQ(int{g.pod_items[2]}, r.item_after);
        EXPECT_EQ(int{g.items[197]}, r.stock_after);
    }
    g.officers[7] = {};
}

TEST_F(CraftRecords, ProbeAllowanceCoverageAndAnnouncement) {
    struct row {
        int item, jumps, weight;
    };
    for (const row& r : {row{196, 8, 100}, row{197, 6, 75}, row{198, 4, 50}, row{195, 0, 0}, row{9999, 0, 0}}) {
        probe_slot slot;
        slot.item = r.item;
        EXPECT_EQ(probe_max_jumps(slot), r.jumps) << r.item;
        EXPECT_EQ(probe_coverage_weight(r.item), r.weight) << r.item;
    }

    load(space);
    load(other_space);
    craft_record& carrier = *craft_record_at(0);
    dynamic* a = make(probe_class);
    dynamic* b = make(probe_class);
    dynamic* c = make(probe_class);
    dynamic* far = make(probe_class);
    for (dynamic* p : {a, b, c}) regions[space].add_dynamic(p, nullptr);
    regions[other_space].add_dynamic(far, nullptr);
    auto put = [&](int slot, dynamic* p, int item, int state, int detached) {
        carrier.probes[slot].object = head_handle(p);
        carrier.probes[slot].item = item;
        carrier.probes[slot].state = state;
        carrier.probes[slot].detached = detached;
    };
    put(0, a, 197, 2, 0);
    put(1, b, 197, 3, 0);
    put(2, c, 196, 1, 0);  // ready only: not watching
    put(3, far, 196, 2, 0);
    put(4, c, 198, 3, 1);  // detached

    EXPECT_EQ(probe_coverage(regions[space]), 0);  // the carrier is not manned
    carrier.slot_state = slot_in_space;
    EXPECT_EQ(probe_coverage(regions[space]), 150);
    carrier.probes[1].state = 0;
    EXPECT_EQ(probe_coverage(regions[space]), 150);  // cached
    regions[space].remove_dynamic(c, true);          // any unlink clears the cache
    EXPECT_EQ(probe_coverage(regions[space]), 75);
    EXPECT_EQ(probe_coverage(regions[surface]), 0);

    probe_announce_in_region(&regions[space], "Enemy sighted");
    probe_announce_in_region(&regions[surface], "Nobody hears this");
    ASSERT_EQ(radio_posts.size(), 1u);
    EXPECT_EQ(radio_posts[0], "0:Enemy sighted:500:15");
    carrier.slot_state = slot_aboard;
    probe_announce_in_region(&regions[space], "Not crewed");
    EXPECT_EQ(radio_posts.size(), 1u);
    delete c;
}

TEST_F(CraftRecords, PlayerRaceAndCasteReachRecordsProbesDronesAndPersons) {
    load(space);
    GAMER_CLASS& g = make_gamer();
    g.race = 7;
    g.caste = 4;
    dynamic* probe = make(probe_class);
    dynamic* drone = make(drone_class);
    dynamic* marine = make(plain_class);
    dynamic* enemy = make(plain_class);
    marine->person_id = 80;
    enemy->person_id = -1;
    enemy->race = 3;
    for (dynamic* d : {marine, enemy}) regions[space].add_dynamic(d, nullptr);
    craft_record_at(0)->probes[9].object = head_handle(probe);
    craft_record_at(0)->drones[0] = head_handle(drone);

    apply_player_race_caste();

    for (int slot : {0, 30, 66}) {
        EXPECT_EQ(int{craft_record_at(slot)->race}, 7);
        EXPECT_EQ(int{craft_record_at(slot)->caste}, 4);
    }
    for (dynamic* d : {probe, drone, marine}) {
        EXPECT_EQ(int{d->race}, 7);
        EXPECT_EQ(int{d->caste}, 4);
    }
    EXPECT_EQ(int{enemy->race}, 3);
    delete probe;
    delete drone;
}

}  // namespace
