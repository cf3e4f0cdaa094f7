// The campaign clock and the carrier's checks on a new game of the demo
// carrier: the slot helpers, the campaign step and its minutes, the
// fighters' charges, upgrades, stolen craft and the capture notice, the
// carrier's cloak, fuel and energy, and the red-alert klaxon; the crew
// checks of the world tick and the frame (hurt fighter crews, the carrier's
// queued missiles, the crew messages, off the bridge, the end of a run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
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
        saved_in_game = in_game;
        in_game = 1;
        radio_posts.clear();
        radio_recording = true;
    }
    void TearDown() override {
        radio_recording = false;
        radio_posts.clear();
        radio_messages_reset();
        in_game = saved_in_game;
        network_client = 0;
        mission_objectives_free();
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
    // The radio's posts since the last call: "channel:text:voice".
    static std::vector<std::string> posts() {
        std::vector<std::string> out;
        for (const radio_post& p : radio_posts) out.push_back(std::to_string(p.channel) + ":" + p.text + ":" + p.voice);
        radio_posts.clear();
        return out;
    }
    // Fighter 1 out with person 9 as its pilot and person 10 as its copilot,
    // both in its cabin.
    craft_record& crewed_fighter() {
        craft_record& fc = *craft_record_at(1);
        fc.slot_state = slot_in_space;
        fc.life = life_active;
        fc.pilot_life = fc.copilot_life = 100;
        for (int slot : {9, 10}) {
            gamer->person(slot)->push_duty(slot == 9 ? duty_code::pilot_first : duty_code::copilot_first, 59);
            gamer->place_person(slot, 59);
            gamer->person(slot)->health = 100;
        }
        EXPECT_EQ(gamer->fc_pilot_aboard(0), 0);
        EXPECT_EQ(gamer->fc_copilot_aboard(0), 1);
        return fc;
    }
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
    uint8_t saved_in_game = 0;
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

TEST_F(Campaign, HurtFighterCrewIsReportedAtEveryDropOfFiveBelowFifty) {
    craft_record& fc = crewed_fighter();
    const std::string name = fc.display_name(false);
    struct row {
        const char* where;  // the player's craft
        craft_record* flown;
        int pilot_channel, copilot_channel;  // -1: not posted
    };
    for (row r : {row{"carrier", &carrier(), 6, 6}, row{"this fighter", &fc, 0, -1},
                  row{"another fighter", craft_record_at(2), -1, -1}}) {
        SCOPED_TRACE(r.where);
        player_craft = r.flown;
        fc.pilot_life = fc.copilot_life = 100;
        std::vector<std::string> expected;
        // Health by tick: reported at 50, then at 45 and 40 (each 5 below the last report).
        for (int health : {60, 51, 50, 48, 46, 45, 44, 41, 40, 39}) {
            gamer->person(9)->health = int8_t(health);
            gamer->person(10)->health = int8_t(health);
            crew_life_warnings();
            if (health == 50 || health == 45 || health == 40) {
                if (r.pilot_channel >= 0)
                    expected.push_back(std::to_string(r.pilot_channel) + ":" + name + ":MAINLOOP_PILOT_LF " +
                                       std::to_string(health) + "%:ZRV15.WAV");
                if (r.copilot_channel >= 0)
                    expected.push_back(std::to_string(r.copilot_channel) + ":" + name + ":MAINLOOP_COPILOT_LF " +
                                       std::to_string(health) + "%:ZRV15.WAV");
            }
        }
        EXPECT_EQ(posts(), expected);
        // Remembered even when nobody heard it.
        EXPECT_EQ(int(fc.pilot_life), 40);
    }
}

TEST_F(Campaign, ALostCopilotIsToldOnceAndAPilotlessFighterStops) {
    craft_record& fc = crewed_fighter();
    const std::string name = fc.display_name(false);
    player_craft = &fc;
    gamer->person(10)->state &= uint16_t(~person_active);
    crew_life_warnings();
    crew_life_warnings();
    EXPECT_EQ(posts(), std::vector<std::string>{"0:" + name + " MAINLOOP_COPILOT_DEAD:BEEP01.WAV"});
    // Seen from the carrier, the dead copilot is no news: the pilot is still reported.
    player_craft = &carrier();
    gamer->person(9)->health = 30;
    crew_life_warnings();
    EXPECT_EQ(posts(), std::vector<std::string>{"6:" + name + ":MAINLOOP_PILOT_LF 30%:ZRV15.WAV"});
    // The pilot leaves the cabin: the fighter halts.
    gamer->place_person(9, 3);
    crew_life_warnings();
    EXPECT_EQ(int(fc.state), 14);
    EXPECT_EQ(fc.life, life_active);
    // Craft still in the hangar are not checked.
    craft_record_at(2)->state = 0;
    crew_life_warnings();
    EXPECT_EQ(int(craft_record_at(2)->state), 0);
}

TEST_F(Campaign, QueuedCarrierMissilesNeedEngagementPowerAndALock) {
    object_class_list.assign(1, {"NONE", "", 0});
    object_class_list.push_back({"PROBE.3D", "", 0x1000});
    item_class_index_reset();
    // The power check asks only while a player craft is known to the dynamics.
    const auto saved_player = dynamics_import.player_craft;
    dynamics_import.player_craft = [] { return player_craft; };
    dynamic target;
    target.flags = object_placed | object_is_dynamic;
    const platform::handle32 target_handle = head_handle(&target);
    struct row {
        const char* name;
        bool engaged, powered;
        uint8_t store_slot, lock;
        bool with_target, at_helm;
        bool fired;  // the store used and the slot cleared
        const char* notice;
    };
    for (row r : {row{"locked", true, true, 0, 2, true, true, true, "8:ZRV87STO:ZRV87STO.WAV"},
                  row{"locked, another craft flown", true, true, 0, 2, true, false, true, nullptr},
                  row{"not engaged", false, true, 0, 2, true, true, false, nullptr},
                  row{"no weapon power", true, false, 0, 2, true, true, false, nullptr},
                  row{"only acquired", true, true, 0, 1, true, true, false, nullptr},
                  row{"no store", true, true, 255, 2, true, true, false, nullptr},
                  row{"no target", true, true, 0, 2, false, true, false, nullptr}}) {
        SCOPED_TRACE(r.name);
        carrier().weapons_engaged = r.engaged;
        carrier().reactor_on = r.powered;
        set_power(7, r.powered ? 10 : 0);
        player_craft = r.at_helm ? &carrier() : craft_record_at(1);
        gamer->weapon_items[0] = 196;
        target_slot& s = carrier().targets()[3];
        s.store_slot = r.store_slot;
        s.state = r.lock;
        s.target = r.with_target ? target_handle : platform::handle32{};
        carrier_fire_queued_missiles();
        EXPECT_EQ(gamer->weapon_items[0] != 196, r.fired);
        EXPECT_EQ(s.state == 0 && int8_t(s.store_slot) < 0, r.fired);
        // No region to fly in here: nothing left the carrier.
        EXPECT_EQ(posts(), r.notice ? std::vector<std::string>{r.notice} : std::vector<std::string>{});
        s.clear();
    }
    dynamics_import.player_craft = saved_player;
    object_class_list.clear();
    item_class_index_reset();
}

TEST_F(Campaign, CrewMessagesAreSpokenInOrderAndLeaveTheList) {
    gamer->queue_message(5, 308);
    gamer->queue_message(3, 164);
    gamer->queue_message(200, 180);  // no officer's category: the general channel
    ASSERT_EQ(gamer->message_list()->count(), 3);
    carrier().slot_state = slot_aboard;  // the carrier's own checks stay quiet
    qvtest::start_log();
    world_tick();
    const std::string log = qvtest::stop_log();
    EXPECT_EQ(gamer->message_list()->count(), 0);
    std::vector<int> channels;
    for (const radio_post& p : radio_posts) channels.push_back(p.channel);
    // (The power check of the same tick may add the chief's own advisory.)
    channels.resize(std::min<size_t>(channels.size(), 3));
    EXPECT_EQ(channels, (std::vector<int>{5, 3, 0}));
    const size_t first = log.find("msg:5:"), second = log.find("msg:3:"), third = log.find("msg:200:");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(third, std::string::npos) << log;
    radio_posts.clear();
    world_tick();
    EXPECT_TRUE(radio_posts.empty());
}

TEST_F(Campaign, LeavingTheBridgeIsWarnedOnceUntilTheCommanderIsBack) {
    std::strcpy(gamer->name, "Ilse Varrow");
    const std::string warning = "0:Ilse Varrow MAINLOOP_CMDR_OFFSTATION:BEEP01.WAV";
    struct row {
        int location;
        bool warned;
    };
    for (row r : {row{3, false}, row{4, true}, row{4, false}, row{5, false}, row{3, false}, row{4, true}}) {
        gamer->place_person(0, r.location);
        off_station_warning();
        EXPECT_EQ(posts(), r.warned ? std::vector<std::string>{warning} : std::vector<std::string>{}) << r.location;
    }
    // Not while the player flies a fighter.
    gamer->place_person(0, 3);
    off_station_warning();
    player_craft = craft_record_at(1);
    gamer->place_person(0, 59);
    off_station_warning();
    EXPECT_TRUE(posts().empty());
}

TEST_F(Campaign, DeathLossAndTheObjectivesEndTheRunOnTheCommlink) {
    gamer->mode = 2;  // no profile to save
    struct row {
        const char* name;
        int career, health;
        uint8_t carrier_slot, own_slot;
        bool own_is_fighter, client;
        int status;
        const char* message;  // "" no screen
    };
    for (row r : {row{"alive", 0, 100, slot_in_space, slot_in_space, false, false, 0, ""},
                  row{"killed, carrier manned", 1, 0, slot_in_space, slot_in_space, false, false, 2, "K"},
                  row{"fighter lost", 1, 100, slot_in_space, slot_aboard, true, false, 2, "K"},
                  row{"killed, carrier gone", 1, -5, slot_aboard, slot_in_space, true, false, 2, "D"},
                  row{"commander without a ship", 0, 100, slot_lost, slot_lost, false, true, 4, "D"},
                  row{"commander flying on without the carrier", 0, 100, slot_aboard, slot_in_space, true, false, 0, ""},
                  row{"crew without a ship", 1, 100, slot_lost, slot_in_space, true, false, 0, ""}}) {
        SCOPED_TRACE(r.name);
        gamer->status = 0;
        gamer->career = int16_t(r.career);
        gamer->person(0)->health = int8_t(r.health);
        carrier().slot_state = r.carrier_slot;
        player_craft = r.own_is_fighter ? craft_record_at(1) : &carrier();
        craft_record_of(player_craft)->slot_state = r.own_is_fighter ? r.own_slot : r.carrier_slot;
        network_client = r.client;
        active_screen = screen_3d_view;
        screen_message[0] = 0;
        end_of_game_checks();
        EXPECT_EQ(int(gamer->status), r.status);
        EXPECT_STREQ(screen_message, r.message);
        EXPECT_EQ(active_screen, *r.message ? screen_commlink : screen_3d_view);
    }
    // The last objective ended: once.
    gamer->person(0)->health = 100;
    gamer->career = 1;
    carrier().slot_state = slot_in_space;
    player_craft = &carrier();
    mission_objectives.phase = objective_finished;
    end_of_game_checks();
    EXPECT_STREQ(screen_message, "R");
    EXPECT_EQ(mission_objectives.phase, objective_not_started);
    screen_message[0] = 0;
    end_of_game_checks();
    EXPECT_STREQ(screen_message, "");
}

}  // namespace
