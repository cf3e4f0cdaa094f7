// The campaign clock and the carrier's checks on a new game of the demo
// carrier: the slot helpers, the campaign step and its minutes, the
// fighters' charges, upgrades, stolen craft and the capture notice, the
// carrier's cloak, fuel and energy, and the red-alert klaxon.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/demo_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/voice_queue.h"
#include "world/world.h"

namespace {

class Campaign : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        crt::srand(51);
        state->new_game(1);
        gamer_phase = 0;

        // The carrier's definition: hull base 1,000, shield base 400.
        objdef_table.assign(1, objdef{});
        objdef_table[0].hull_base = 1000;
        objdef_table[0].shield_base = 400;
        objdef_count = 1;
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        carrier().objdef = objdef_handle(0);
        carrier().slot_state = slot_in_space;
        player_craft = &carrier();

        main_loop_reset();
        craft_action_calls.clear();
        loss_calls.clear();
        sound_effects_enabled = 1;
        in_game = 1;
    }
    void TearDown() override {
        clear_voices();
        sound_effects_enabled = 0;
        if (program_log) qvtest::stop_log();
        carrier().free_relations();
        region_unload_all();
        connect_free();
        craft_records_free_targets();
        craft_records_static_tear_down();
        objdef_table.clear();
        objdef_count = 0;
        player_craft = nullptr;
        gamer = nullptr;
        gamer_phase = 0;
        state.reset();
        main_loop_reset();
        craft_action_calls.clear();
        loss_calls.clear();
        transit_mode = 0;  // the carrier's loss starts its end sequence
        transit_countdown = 0;
        active_screen = return_screen = screen_3d_view;
        screen_message[0] = 0;
        qvtest::demo_tables_reset();
    }

    static craft_record& carrier() { return *craft_record_at(0); }
    void set_power(int system, int setting) {
        const int i = gamer->power_index_of(system);
        ASSERT_TRUE(i >= 0 && i < 20) << system;
        gamer->power[i] = int16_t(setting);
    }
    static std::vector<std::string> voices() { return qvtest::queued_voices(); }
    static void clear_voices() { qvtest::clear_voices(); }
    // A region "Sol" in space holding the carrier's neighbours.
    region& space_region() {
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        EXPECT_TRUE(bytes);
        EXPECT_EQ(connect_read(*bytes, "connect.dat"), "");
        regions[0].loaded = 1;
        loaded_regions_append(&regions[0]);
        carrier().region = region_handle(0);
        return regions[0];
    }
    static dynamic* neighbour(region& r) {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        d->owner_slot = -1;
        d->person_id = -1;
        d->life = life_active;
        r.add_dynamic(d, nullptr);
        return d;
    }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    std::unique_ptr<GAMER_CLASS> state;
};

TEST(CampaignSlots, GroupAndIndexOfEverySlotKind) {
    struct row {
        int slot, group, index;
    };
    for (row r : {row{-3, 0, 0}, row{0, 0, 0}, row{1, 1, 0}, row{16, 1, 15}, row{17, 2, 0}, row{32, 2, 15},
                  row{33, 3, 0}, row{48, 3, 15}, row{49, 4, 0}, row{66, 4, 17}}) {
        EXPECT_EQ(slot_group(r.slot), r.group) << r.slot;
        EXPECT_EQ(slot_index_in_group(r.slot), r.index) << r.slot;
    }
}

TEST_F(Campaign, AStepRunsFiveCallsAMinuteOfPendingTimeAndOneMore) {
    // Nothing at all without a player craft.
    player_craft = nullptr;
    gamer->skip_minutes = 3;
    campaign_step();
    EXPECT_EQ(gamer_phase, 0);
    EXPECT_EQ(int(gamer->skip_minutes), 3);
    player_craft = &carrier();

    struct row {
        int16_t pending;
        int phase_after, minutes_after, counter_after;
    };
    // 0 pending: one call (phase 0 advances the clock); 2 pending: 11 calls,
    // two whole minutes and phase 0 of the third; negative counts as 0.
    for (row r : {row{0, 1, 1, 0}, row{2, 1, 3, 2}, row{-4, 1, 1, 0}}) {
        SCOPED_TRACE(r.pending);
        gamer_phase = 0;
        minute_counter = 0;
        const int32_t clock = gamer->clock_minutes;
        gamer->skip_minutes = r.pending;
        zrf_elapse_time();
        EXPECT_EQ(gamer_phase, r.phase_after);
        EXPECT_EQ(gamer->clock_minutes - clock, r.minutes_after);
        EXPECT_EQ(minute_counter, r.counter_after);
        EXPECT_EQ(int(gamer->skip_minutes), 0);
        while (gamer_phase != 0) gamer->elapse_minute();
    }
    EXPECT_EQ(craft_action_calls.front(), "region_clear");
}

TEST_F(Campaign, TheWorldTickRunsTheStepEveryTwelveSeconds) {
    // The single-player program: every 12 s.
    multiplayer_program = false;
    for (int tick = 0; tick < 120; ++tick) world_tick();
    EXPECT_EQ(gamer_phase, 0);
    world_tick();  // the countdown passes below 0 on the 121st tick
    EXPECT_EQ(campaign_due, 1);
    EXPECT_EQ(gamer_phase, 1);
    // The multiplayer program: only once the clock is synchronised, and not
    // while the player's craft is docked.
    multiplayer_program = true;
    campaign_enabled = 0;
    for (int tick = 0; tick < 120; ++tick) world_tick();
    EXPECT_EQ(gamer_phase, 1);
    campaign_enabled = 1;
    carrier().state_bits = state_docked;
    for (int tick = 0; tick < 120; ++tick) world_tick();
    EXPECT_EQ(gamer_phase, 1);
    carrier().state_bits = 0;
    for (int tick = 0; tick < 120; ++tick) world_tick();
    EXPECT_EQ(gamer_phase, 2);
    multiplayer_program = false;
}

TEST_F(Campaign, LaunchedFightersTakeTheirReactorChargeInMillions) {
    craft_record_at(1)->slot_state = slot_in_space;
    craft_record_at(1)->power_store = 7999999;
    craft_record_at(2)->power_store = 5000000;  // aboard: keeps its charge
    gamer->fc[1].reactor_charge = 42;
    sync_fighter_charges();
    EXPECT_EQ(int(gamer->fc[0].reactor_charge), 7);
    EXPECT_EQ(int(gamer->fc[1].reactor_charge), 42);
}

TEST_F(Campaign, TheCarrierRecordTakesItsUpgrades) {
    struct row {
        uint8_t levels[4];
        int hull_condition;
        int hull_max, hull, shield_max;
    };
    // A changed hull maximum repairs the hull; an unchanged one follows the
    // hull component's condition. Shield level 4 gives 5,000.
    for (const row& r : {row{{0, 0, 0, 0}, 60, 1000, 1000, 400}, row{{1, 2, 0, 1}, 60, 1000, 600, 600},
                         row{{0, 0, 2, 4}, 50, 2000, 2000, 5000}}) {
        std::memcpy(gamer->upgrade_levels, r.levels, 4);
        carrier().shield = 1;
        const int32_t shield_max_before = carrier().shield_max;
        gamer->components[63].condition = int8_t(r.hull_condition);
        after_elapse_time();
        EXPECT_EQ(int(carrier().armour_max), r.hull_max);
        EXPECT_EQ(int(carrier().armour), r.hull);
        EXPECT_EQ(int(carrier().shield_max), r.shield_max);
        EXPECT_EQ(int(carrier().shield), shield_max_before == r.shield_max ? 1 : r.shield_max);
        EXPECT_EQ(int(carrier().upgrade_b), gamer->power_output() + r.levels[0] * 100);
        EXPECT_EQ(int(carrier().upgrade_a), r.levels[1] * 100 + gamer->components[52].condition);
    }
}

TEST_F(Campaign, StolenCraftLeaveAndTakeThePlayerAboard) {
    // The demo carrier has 2 shuttles and 4 fighters.
    gamer->mode = 2;  // no profile to save
    gamer->sc[1].status = craft_stolen;
    gamer->fc[0].status = craft_stolen;
    gamer->fc[2].status = craft_stolen;
    gamer->sc[3].status = craft_stolen;               // beyond the asset's shuttles
    craft_record_at(1)->slot_state = slot_in_space;  // still out: not launched again
    gamer->status = 0;
    gamer->place_person(0, 75 + 1);  // in the shuttle's cabin, and staying there
    gamer->person(0)->set_target(76);
    zrf_elapse_time();
    ASSERT_EQ(gamer->person(0)->get_location()->get_id(), 76);
    EXPECT_EQ(int(craft_record_at(18)->slot_state), slot_stolen);
    EXPECT_EQ(int(craft_record_at(3)->slot_state), slot_stolen);
    EXPECT_EQ(int(craft_record_at(20)->slot_state), slot_aboard);
    EXPECT_EQ(int(craft_record_at(1)->slot_state), slot_in_space);
    // No carrier is out in a region here: the marked craft wait for their launch.
    EXPECT_EQ(int(gamer->status), 4);
    EXPECT_EQ(active_screen, screen_commlink);
    EXPECT_EQ(return_screen, screen_3d_view);
    EXPECT_STREQ(screen_message, "S");
}

TEST_F(Campaign, TheCaptureNoticeComesOncePerCapture) {
    gamer->status = 1;
    after_elapse_time();
    EXPECT_EQ(active_screen, screen_commlink);
    EXPECT_STREQ(screen_message, "M");
    EXPECT_EQ(capture_notice_minute, gamer->clock_minutes + 1);
    active_screen = screen_3d_view;
    after_elapse_time();
    EXPECT_EQ(active_screen, screen_3d_view);
    gamer->status = 0;
    after_elapse_time();
    EXPECT_EQ(capture_notice_minute, 0);
    gamer->status = 1;
    after_elapse_time();
    EXPECT_EQ(active_screen, screen_commlink);
}

TEST_F(Campaign, TheCommanderBackOnTheBridgeIsAnnounced) {
    std::strcpy(gamer->name, "Ilse Varrow");
    gamer->place_person(0, 4);
    sync_fighter_charges();
    EXPECT_EQ(player_location_before, 4);
    gamer->place_person(0, 3);
    qvtest::start_log();
    zrf_elapse_time();
    after_elapse_time();
    campaign_step();  // already there: no second report
    const std::string log = qvtest::stop_log();
    const std::string line = "radio 0: Ilse Varrow MAINLOOP_CMDR_ONSTATION\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

TEST_F(Campaign, TheCarrierLostInTheMinuteStartsItsEndSequence) {
    // A destroyed reactor core while the reactor still gives power.
    gamer->components[54].condition = 10;
    gamer->reactor_output = 100;
    gamer->skip_minutes = 1;
    zrf_elapse_time();
    ASSERT_FALSE(loss_calls.empty());
    EXPECT_EQ(loss_calls.back().what, "carrier_destroyed");
}

TEST_F(Campaign, CloakCellsKeepTheCloakOnUntilTheyRunOut) {
    carrier().cloak_state = cloak_on;
    set_power(13, 10);
    gamer->items[58] = 1;
    carrier().cloak_energy = 50;
    carrier_systems_tick();
    EXPECT_EQ(int(gamer->items[58]), 0);
    EXPECT_EQ(int(carrier().cloak_energy), -50 + (carrier().cloak_system_ready() ? 24000 : 6000));
    carrier().cloak_energy = 50;
    carrier_systems_tick();
    EXPECT_NE(int(carrier().cloak_state), cloak_on);
    // Without its power the cloak drops at once.
    carrier().cloak_state = cloak_on;
    carrier().cloak_energy = 5000;
    set_power(13, 9);
    carrier_systems_tick();
    EXPECT_NE(int(carrier().cloak_state), cloak_on);
    EXPECT_EQ(int(carrier().cloak_energy), 5000);
}

TEST_F(Campaign, TheBuildUpWarnsOncePerUpwardCrossing) {
    set_power(13, 10);
    carrier().cloak_energy = 1000000;
    carrier().cloak_state = cloak_on;
    carrier().cloak_heat = 299950;
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().cloak_heat), 300050);
    EXPECT_EQ(voices(), std::vector<std::string>{"ZRV15.WAV"});
    clear_voices();
    carrier_systems_tick();
    EXPECT_TRUE(voices().empty());
    // Off, it falls by the cloaking system's condition; rising again past
    // the mark warns again.
    carrier().cloak_state = cloak_off;
    gamer->components[20].condition = 100;
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().cloak_heat), 300150 - 67);
    carrier().cloak_heat = 299990;
    carrier().cloak_state = cloak_engaging;
    carrier_systems_tick();
    EXPECT_EQ(voices(), std::vector<std::string>{"ZRV15.WAV"});
    // Clamped at the top.
    carrier().cloak_heat = 479950;
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().cloak_heat), 480000);
}

TEST_F(Campaign, FuelBurnsByTheSpeedDemandAndCellsRefillTheCarrier) {
    // The burn follows the carrier's requested speed; the record's `speed`
    // (the frame's speed change while the player flies it) plays no part.
    struct row {
        const char* what;
        int speed_demand;
        float frame_speed;
        int fuel, saver, fuel_cells;
        int fuel_after, cells_after;
        bool shields_dropped;
    };
    set_power(8, 5);
    gamer->components[64].condition = 100;
    for (const row& r : {row{"burn", 5000000, 0.0f, 10000, 0, 0, 10000 - 501, 0, false},
                         row{"burn with the saver", 5000000, 0.0f, 10000, 1, 0, 10000 - 84, 0, false},
                         row{"cruising, the frame's change ignored", 420, 9.0e6f, 10000, 0, 0, 10000 - 1, 0, false},
                         row{"reversing change, full demand", 5000000, -3.0f, 10000, 0, 0, 10000 - 501, 0, false},
                         row{"no demand, no burn", 0, 9.0e6f, 10000, 0, 0, 10000, 0, false},
                         row{"empty, one cell", 5000000, 0.0f, 100, 0, 2, 5000, 1, false},
                         row{"empty, no cell", 5000000, 0.0f, 100, 0, 0, 0, 0, true}}) {
        SCOPED_TRACE(r.what);
        carrier().shield_command = 100;
        carrier().current_speed = r.speed_demand;
        carrier().speed = r.frame_speed;
        carrier().fuel = r.fuel;
        gamer->items[436] = int16_t(r.saver);
        gamer->items[67] = int16_t(r.fuel_cells);
        carrier_systems_tick();
        EXPECT_EQ(int(carrier().fuel), r.fuel_after);
        EXPECT_EQ(int(gamer->items[67]), r.cells_after);
        EXPECT_EQ(carrier().shield_command == 0, r.shields_dropped);  // "all stop" drops the shields
        EXPECT_EQ(int(carrier().current_speed), r.speed_demand);
    }
    // The shields without power drop.
    carrier().shield_command = 100;
    carrier().current_speed = 1;
    carrier().fuel = 10000;
    set_power(8, 0);
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().shield_command), 0);
}

TEST_F(Campaign, TheReactorDrainsItsEnergyAndCellsRefillIt) {
    carrier().fuel = 10000;
    carrier().reactor_on = 1;
    carrier().engines_on = 1;
    carrier().upgrade_a = 200;  // engine value
    carrier().upgrade_b = 250;  // power value
    carrier().power_store = 100000;
    set_power(3, 5);  // n = 10
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().power_store), 100000 - 5 - 4);
    EXPECT_EQ(int(carrier().engines_on), 1);
    // A low engine setting stops the engines; a value of 0 divides by 1.
    set_power(3, 4);
    carrier().upgrade_a = 0;
    carrier().power_store = 100000;
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().engines_on), 0);
    EXPECT_EQ(int(carrier().power_store), 100000 - 800 - 3);

    carrier().power_store = -5;
    gamer->items[71] = 1;
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().power_store), 9995);
    EXPECT_EQ(int(gamer->items[71]), 0);
    carrier().power_store = -5;
    gamer->reactor_output = 100;
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().power_store), 0);
    EXPECT_EQ(int(carrier().reactor_on), 0);
    EXPECT_EQ(int(gamer->reactor_output), 0);  // the reactor stopped, not only its flag
}

TEST_F(Campaign, TheTractorLetsGoWithoutPowerAndNothingRunsAboard) {
    region& r = space_region();
    dynamic* towed = neighbour(r);
    carrier().tow_target = head_handle(towed);
    towed->towed_by = head_handle(&carrier());
    set_power(17, 5);
    carrier_systems_tick();
    EXPECT_EQ(head_resolve(carrier().tow_target), towed);
    set_power(17, 4);
    carrier_systems_tick();
    EXPECT_EQ(head_resolve(carrier().tow_target), nullptr);
    EXPECT_EQ(head_resolve(towed->towed_by), nullptr);
    // Aboard (slot state 0) nothing runs.
    carrier().slot_state = slot_aboard;
    carrier().fuel = 0;
    gamer->items[67] = 3;
    carrier_systems_tick();
    EXPECT_EQ(int(carrier().fuel), 0);
}

TEST_F(Campaign, TheKlaxonSoundsOnlyForNewlySeenHostiles) {
    region& r = space_region();
    dynamic* hostile = neighbour(r);
    dynamic* friendly = neighbour(r);
    carrier().add_relation(hostile, true);
    carrier().add_relation(friendly, false);
    // Calls of "KLAXXON.WAV" per tick over `ticks` ticks.
    auto run = [&](int ticks) {
        std::string calls;
        for (int i = 0; i < ticks; ++i) {
            clear_voices();
            red_alert_klaxon();
            calls += voices().empty() ? '.' : 'K';
        }
        return calls;
    };
    // The first scan after 2,500 ms sees the hostile: three calls follow.
    EXPECT_EQ(run(25), std::string(25, '.'));
    EXPECT_EQ(run(4), "KKK.");
    // Still there at the next scans: silence.
    EXPECT_EQ(run(60), std::string(60, '.'));
    // Gone (derelict) at one scan, back at the next: the alarm again.
    hostile->derelict = 1;
    EXPECT_EQ(run(25), std::string(25, '.'));
    EXPECT_EQ(int(carrier().alarm_state), 0);
    hostile->derelict = 0;
    std::string again = run(30);
    EXPECT_NE(again.find("KKK"), std::string::npos) << again;
    EXPECT_EQ(again.find("KKKK"), std::string::npos) << again;
}

TEST_F(Campaign, TheStoresEmptyVoiceOnlyForTheCarrierAtTheHelm) {
    for (int i = 0; i < 20; ++i) gamer->weapon_items[i] = 9999;
    for (int i = 0; i < 10; ++i) gamer->extra_weapon_items[i] = 9999;
    player_craft = craft_record_at(1);
    carrier_voice_28();
    EXPECT_TRUE(voices().empty());
    player_craft = &carrier();
    carrier_voice_28();
    EXPECT_EQ(voices(), std::vector<std::string>{"ZRV28.WAV"});
}

}  // namespace
