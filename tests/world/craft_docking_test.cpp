// Launches of the carrier's fighters, their landing (at once with the flight
// deck powered, holding otherwise) and a second launch; the player's docking
// command's target kinds and refusals; an AI craft docking at its home
// station; capture; item counts by owner.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/support/demo_tables.h"
#include "tests/world/world_fixture.h"
#include "world/craft_docking.h"
#include "world/craft_stores.h"
#include "world/restart.h"

namespace {

class Docking : public qvtest::WorldFixture {
protected:
    enum : int { fighter_class = class_total, carrier_class, station_class, person_class, docking_class_total };

    void SetUp() override {
        WorldFixture::SetUp();
        objdef_table.resize(docking_class_total);
        objdef_table[fighter_class].class_type = 19;
        objdef_table[fighter_class].turnaround = 1200000;
        objdef_table[carrier_class].class_type = 24;
        objdef_table[station_class].class_type = 26;
        objdef_table[person_class].class_type = 5;
        objdef_count = docking_class_total;
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        crt::srand(7);
        state->new_game(0);
        set_deck_power(5);
        update_craft_availability();
        restart_import = {};
        restart_import.player_craft = [] { return the_player; };
        restart_import.set_player_craft = [](dynamic* craft) { the_player = craft; };
        load(space);
        craft_record& carrier = craft_records[0];
        carrier.class_index = int16_t(carrier_class);
        carrier.objdef = carrier.core_def = objdef_handle(carrier_class);
        carrier.region = region_handle(space);
        carrier.radius = 100;
        carrier.life = life_active;
        carrier.flags = object_placed | object_is_dynamic;
        carrier.slot_state = slot_in_space;
        regions[space].add_dynamic(&carrier, nullptr);
        carrier.place_facing(vec3d{5000, 0, 0}, vec3d{5000, 1000, 0});  // nose along world +y
        the_player = &carrier;
        // The fighters' class by the asset's fighter name (the carrier is out).
        class_table.clear();
        class_table.emplace_back();
        std::string name = fc_asset_name(0);
        for (char& c : name) c = c == ' ' ? '_' : c;
        class_table.back().name = std::make_unique<char[]>(name.size() + 1);
        std::strcpy(class_table.back().name.get(), name.c_str());
        class_table.back().object_type = int16_t(fighter_class);
    }
    void TearDown() override {
        restart_import = {};
        the_player = nullptr;
        class_table.clear();
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        WorldFixture::TearDown();
    }

    void set_deck_power(int setting) { state->power[state->power_index_of(14)] = int16_t(setting); }
    static bool in_region(const dynamic& d) {
        for (dynamic* o = dynamic_resolve(regions[space].objects); o; o = dynamic_resolve(o->next))
            if (o == &d) return true;
        return false;
    }
    static bool said(const std::string& start) {
        for (const std::string& p : qvtest::radio_posts)
            if (p.find(start) != std::string::npos) return true;
        return false;
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    static inline dynamic* the_player = nullptr;
};

TEST_F(Docking, AFighterLaunchesBesideTheCarrierLandsAndLaunchesAgain) {
    craft_record& fighter = craft_records[1];
    launch_fighter(0);
    ASSERT_EQ(int(fighter.slot_state), slot_in_space) << fc_available(0) << " " << testing::PrintToString(qvtest::radio_posts);
    EXPECT_TRUE(in_region(fighter));
    EXPECT_EQ(int(state->fc[0].status), craft_deployed);
    EXPECT_EQ(int(fighter.owner_slot), 1);
    EXPECT_EQ(int(fighter.script_id_alt), 0x1004);
    // Slot 1's offset (-1280, 640, 0) in the carrier's frame, whose x axis is world +y.
    EXPECT_NEAR(double(fighter.position.x), 5000 - 640, 1.0);
    EXPECT_NEAR(double(fighter.position.y), -1280, 1.0);
    EXPECT_EQ(fighter.home, head_handle(&craft_records[0]));  // its dock reference

    // The player takes it, comes back in reach and docks with the carrier.
    player_switch_craft(1);
    ASSERT_EQ(the_player, &fighter);
    EXPECT_EQ(int(state->craft_group), 1);
    fighter.set_position(vec3d{5000, -300, 0});
    fighter.target = head_handle(&craft_records[0]);
    transit_player_dock();
    EXPECT_EQ(int(fighter.slot_state), slot_aboard);
    EXPECT_FALSE(in_region(fighter));
    EXPECT_EQ(the_player, &craft_records[0]);
    EXPECT_NE(int(state->fc[0].status), craft_deployed);  // back in its bay, being readied

    // Readied again, it goes out once more.
    state->fc[0].status = craft_ready;
    update_craft_availability();
    launch_fighter(0);
    EXPECT_EQ(int(fighter.slot_state), slot_in_space);
    EXPECT_TRUE(in_region(fighter));
}

TEST_F(Docking, WithoutDeckPowerTheFighterHoldsUntilItsCountdownEnds) {
    craft_record& fighter = craft_records[1];
    launch_fighter(0);
    ASSERT_EQ(int(fighter.slot_state), slot_in_space);
    set_deck_power(0);
    the_player = &fighter;
    fc_landing_request(1);
    EXPECT_EQ(int(fighter.landing_hold_ms), 30000);
    EXPECT_TRUE(said("ZRV96PCE"));
    EXPECT_TRUE(said("FC-1 TRANSIT_HOLD_PATTERN"));
    EXPECT_EQ(int(fighter.slot_state), slot_in_space);
    // A world tick at a time: the player's fighter asks again when the
    // countdown runs out, and lands once the deck has power.
    for (int tick = 0; tick < 299; ++tick) craft_hold_countdowns();
    EXPECT_EQ(int(fighter.landing_hold_ms), 100);
    set_deck_power(5);
    craft_hold_countdowns();
    EXPECT_EQ(int(fighter.slot_state), slot_aboard);
    EXPECT_EQ(the_player, &craft_records[0]);
}

TEST_F(Docking, LaunchRefusalsByTheGamersStatus) {
    struct row {
        int16_t status;
        int deck;
        bool launches;
        const char* told;
    } rows[] = {
        {craft_ready, 5, true, nullptr},
        {craft_readying, 5, false, "FC-1 (SKEWER) TRANSIT_LAUNCH_NOT_READY"},
        {craft_ready, 0, false, "PAPI_LCNEEDPOWER"},  // the gamer's own refusal
        {craft_deployed, 0, true, nullptr},  // out already: no readiness checks
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.status);
        craft_record& fighter = craft_records[1];
        fighter.slot_state = slot_aboard;
        regions[space].remove_dynamic(&fighter, true);
        fighter.release(false);
        state->fc[0].status = r.status;
        set_deck_power(r.deck);
        qvtest::radio_posts.clear();
        const double before = fighter.position.x;
        launch_fighter(0);
        EXPECT_EQ(fighter.slot_state == slot_in_space, r.launches);
        EXPECT_EQ(in_region(fighter), r.launches);
        if (!r.launches) {
            EXPECT_EQ(double(fighter.position.x), before);  // nothing was touched
            EXPECT_TRUE(said(r.told)) << (qvtest::radio_posts.empty() ? "" : qvtest::radio_posts.back());
        }
    }
}

TEST_F(Docking, DockTargetKindsAndTheCommandsRefusals) {
    dynamic* station = make(station_class);
    dynamic* plain = make(plain_class);
    struct row {
        const dynamic* object;
        int16_t owner;
        const char* name;
        int kind;
    } rows[] = {
        {nullptr, -1, nullptr, 0},  {&craft_records[0], 0, nullptr, 4}, {&craft_records[3], 3, nullptr, 8},
        {&craft_records[20], 20, nullptr, 6}, {&craft_records[40], 40, nullptr, 7}, {plain, -1, "Depot", 0},
        // A station's class type alone is not enough: it needs a site name.
        {station, -1, nullptr, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        if (r.object) {
            const_cast<dynamic*>(r.object)->owner_slot = r.owner;
            const_cast<dynamic*>(r.object)->flags |= object_is_dynamic;
        }
        if (r.name) {
            block_free(plain->custom_name);
            plain->custom_name = block_alloc(std::strlen(r.name) + 1, "Test", __LINE__);
            std::memcpy(block_bytes(plain->custom_name).data(), r.name, std::strlen(r.name) + 1);
        }
        EXPECT_EQ(dock_target_kind(r.object), r.kind);
    }
    // No target; a hostile station that has not surrendered.
    transit_player_dock();
    EXPECT_TRUE(said("ZRV81KFO"));
    station->race = 2;
    station->caste = 7;
    regions[space].add_dynamic(station, nullptr);
    craft_records[0].target = head_handle(station);
    qvtest::radio_posts.clear();
    transit_player_dock();
    EXPECT_TRUE(said("TRANSIT_INVALID_DOCK_TARGET"));
    regions[space].add_dynamic(plain, nullptr);
}

TEST_F(Docking, AnAIFighterDocksIntoItsHomeBayOrStaysForItsTime) {
    dynamic* station = make(station_class);
    regions[space].add_dynamic(station, nullptr);
    station->bay_capacity = 2;
    station->bay_craft = block_alloc(2 * sizeof(bay_entry), "Test", __LINE__);
    struct row {
        int16_t condition;
        int32_t stay;
        int ready_in;      // minutes after now; -1 no bay entry
        uint8_t life;      // after docking
        int32_t countdown;
    } rows[] = {
        {100, 0, 200, 0, 0},
        {40, 0, 800, 0, 0},
        {100, 60000, 200, 127, 60000},
        {100, -1, 200, 127, 0x7fffffff},
    };
    minute_counter = 1000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.condition);
        dynamic* craft = make(fighter_class);
        regions[space].add_dynamic(craft, nullptr);
        craft->home = head_handle(station);
        craft->condition = r.condition;
        craft->dock_stay_ms = r.stay;
        auto* bays = reinterpret_cast<bay_entry*>(block_bytes(station->bay_craft).data());
        bays[1] = {};
        bays[1].state = 2;
        bays[1].craft = head_handle(craft);
        craft->dock(*station);
        EXPECT_EQ(int(bays[1].state), 3);
        EXPECT_FALSE(bays[1].craft);
        EXPECT_EQ(int(bays[1].ready_time), 1000 + r.ready_in);
        if (r.life) {
            EXPECT_EQ(craft->life, r.life);
            EXPECT_EQ(int(craft->rebuild_countdown), r.countdown);
        } else {
            EXPECT_NE(craft->life, life_active);  // vanished
        }
    }
    minute_counter = 0;
}

TEST_F(Docking, ACaptureChangesSidesAndCutsTheOthersLinks) {
    dynamic* prize = make(station_class);
    dynamic* capturer = make(fighter_class);
    dynamic* guard = make(fighter_class);     // the prize's side
    dynamic* attacker = make(fighter_class);  // hostile to the prize
    for (dynamic* d : {prize, capturer, guard, attacker}) regions[space].add_dynamic(d, nullptr);
    prize->race = guard->race = 2;
    prize->caste = guard->caste = 7;
    capturer->race = attacker->race = 1;
    capturer->caste = attacker->caste = 2;
    guard->leader = guard->escorted = head_handle(prize);
    attacker->target = attacker->goal = head_handle(prize);
    attacker->add_relation(prize, true);
    prize->surrendered = 1;
    prize->state_bits = 0xbc;
    prize->capture(*capturer);
    EXPECT_EQ(prize->race, 1);
    EXPECT_EQ(prize->caste, 2);
    EXPECT_EQ(prize->surrendered, 0);
    EXPECT_EQ(prize->state_bits, 0x40);
    EXPECT_EQ(int(prize->hit_timer_ms), 600000);
    EXPECT_EQ(int(prize->systems_condition), 100);
    EXPECT_FALSE(attacker->target);
    EXPECT_FALSE(attacker->goal);
    if (guard->is_enemy(capturer, false)) {
        EXPECT_FALSE(guard->leader);
        EXPECT_FALSE(guard->escorted);
    }
    EXPECT_TRUE(said("CAPTURED"));
}

TEST_F(Docking, ItemCountsByOwner) {
    // An AI object: its own cargo pairs, only the first of which changes.
    dynamic* pod = make(plain_class);
    pod->cargo_kinds = 2;
    pod->cargo = block_alloc(8, "Test", __LINE__);
    const int16_t pairs[4] = {83, 12, 100, 4};
    std::memcpy(block_bytes(pod->cargo).data(), pairs, sizeof pairs);
    EXPECT_EQ(pod->item_count(83), 12);
    EXPECT_EQ(pod->item_count(100), 4);
    EXPECT_EQ(pod->item_count(5), 0);
    pod->use_items(83, -20);
    EXPECT_EQ(pod->item_count(83), 0);  // never below 0
    pod->use_items(100, 3);
    EXPECT_EQ(pod->item_count(100), 4);  // only the first entry is looked at
    // The player's craft: the carrier's stores, a fighter holds nothing, a
    // shuttle its hold.
    craft_records[0].owner_slot = 0;
    craft_records[2].owner_slot = 2;
    craft_records[18].owner_slot = 18;
    craft_records[0].person_id = craft_records[2].person_id = craft_records[18].person_id = -1;
    EXPECT_EQ(craft_records[0].item_count(71), state->get_item_count(71));
    EXPECT_EQ(craft_records[2].item_count(71), 0);
    state->sc[1].cargo[71] = 9;
    EXPECT_EQ(craft_records[18].item_count(71), 9);
    craft_records[18].use_items(71, -4);
    EXPECT_EQ(int(state->sc[1].cargo[71]), 5);
    pod->release(false);
    delete pod;
}

}  // namespace
