// The script interpreter and its events on a small world of scripted
// objects made by the script builder: the flow of conditions, else parts,
// "return" and failed visitor actions; actions with their effects or their
// recorded calls; which handlers each event runs and for whom; placement
// under a fixed seed and the navigation list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/cargo_text.h"
#include "tests/world/world_fixture.h"
#include "world/mission_objectives.h"
#include "world/script_builder.h"
#include "world/script_events.h"
#include "world/restart.h"
#include "world/script_records.h"
#include "world/script_run.h"
#include "world/script_strings.h"
#include "world/script_targets.h"
#include "world/wings.h"

namespace {

class ScriptRun : public qvtest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        load(space);
        load(other_space);
        script_flags.fill(0);
        script_calls = {};
        script_deferred_calls.clear();
        // The string table counts as loaded: entry 1 is a radio text.
        script_strings = {"", "Raiders at the gate.", "VOICE.WAV"};
        make_gamer();
    }
    void TearDown() override {
        events_free_all(minute_event_queue);
        events_free_all(timed_event_queue);
        mission_objectives_free();
        script_strings_free();
        script_detection = {};
        dynamics_import = {};
        WorldFixture::TearDown();
    }

    // A scripted object of mission id `id` in region `r`.
    dynamic* add(int r, int id, script_builder& b) {
        dynamic* d = make(plain_class);
        d->script_id_main = int16_t(id);
        d->radius = 10;
        regions[r].add_dynamic(d, nullptr);
        auto made = b.finish();
        EXPECT_TRUE(made) << b.error();
        std::vector<uint8_t> bytes_ = made.value_or(std::vector<uint8_t>{});
        auto* bytes = &bytes_;
        bytes->push_back(script_code::end);
        d->script = block_alloc(bytes->size(), "Test", __LINE__);
        std::memcpy(block_bytes(d->script).data(), bytes->data(), bytes->size());
        d->script_length = int16_t(bytes->size() - 1);
        const long block = script_find_objective_block(*bytes);
        d->handler_start = block < 0 ? 0 : uint32_t(block + 1);
        ++object_lists_epoch;  // the script came after the object was listed
        return d;
    }
    dynamic* add(int r, int id) {
        script_builder none;
        return add(r, id, none);
    }
};

TEST_F(ScriptRun, ConditionsElsePartsReturnAndFailedVisitorActions) {
    script_builder b;
    b.block(0).handler(script_code::on_user_event, {1});
    b.if_(4, 2048).action("flag1", {1, 4096}).else_().action("flag2", {1, 4096}).end_if();  // seen? no: else
    b.if_(4, 2048, 0, true).action("flag3", {1, 4096}).end_if();                             // not seen: runs
    b.action("clear_guest", {77}).action("return").action("flag4", {1, 4096});             // no guest 77: return skipped
    b.if_(23, 0).action("return").end_if().action("flag5", {1, 4096});
    dynamic* self = add(space, 2048, b);
    script_user_event(1);
    EXPECT_EQ(script_flags_test(0xffff, 2048), uint32_t(0x80 | 0x100 | 0x200));
    (void)self;
}

TEST_F(ScriptRun, SignalsRunUserHandlersOnceAndASelfSignalEndsWithItsLine) {
    script_builder a;
    a.block(0).handler(script_code::on_user_event, {1}).action("signal", {2, 0}).action("signal", {3, 5});
    a.handler(script_code::on_user_event, {2}).action("flag1", {1, 4096});
    add(space, 2048, a);
    script_builder loop;
    loop.block(0).handler(script_code::on_user_event, {9}).action("signal", {9, 0});
    add(other_space, 2049, loop);
    script_user_event(1);
    EXPECT_EQ(script_flags_test(0x40, 2048), 0x40u);
    ASSERT_NE(minute_event_queue, nullptr);
    EXPECT_EQ(int{minute_event_queue->id}, 3);
    // A key already pending is not posted twice.
    script_user_event(1);
    int pending = 0;
    for (const event* e = minute_event_queue; e; e = e->next) pending += e->id == 3;
    EXPECT_EQ(pending, 1);
    start_log();
    script_user_event(9);
    const std::string log = stop_log();
    EXPECT_NE(log.find("SCRIPT ERROR: "), std::string::npos);
    EXPECT_EQ(script_run_depth, 0);
}

TEST_F(ScriptRun, ActionsTakeEffectOrRecordTheirCall) {
    dynamic* other = add(space, 2049);
    other->person_id = -1;
    other->shield_max = 200;
    other->armour_max = 1000;
    other->attack_announced = 1;
    gamer->points = INT32_MAX - 5;
    gamer->components[5].condition = 50;
    gamer->fc[2].components[2].condition = 30;
    struct row {
        const char* name;
        std::vector<double> operands;
        std::function<bool()> effect;
    };
    auto deferred = [](const char* name) {
        return !script_deferred_calls.empty() && script_deferred_calls.back().rfind(name, 0) == 0;
    };
    const row table[] = {
        {"invincible", {1, 2049}, [&] { return other->invulnerable == 1; }},
        {"ignore", {1, 2049}, [&] { return other->relation_filter == 1; }},
        {"halt", {1, 2049}, [&] { return other->hold_position == 1; }},
        {"weapons", {0, 2049}, [&] { return other->weapons_switch == 1; }},
        {"launches", {1, 2049}, [&] { return other->bays_switch == 0; }},
        {"cloaking", {0, 2049}, [&] { return other->cloak_switch == 1; }},
        {"slave", {1, 2049}, [&] { return other->takes_orders == 1; }},
        {"emit_sos", {1, 2049}, [&] { return other->surrendered == 1 && script_flags_test(flag_sos, 2049); }},
        {"reset under attack", {2049}, [&] { return other->attack_announced == 0; }},
        {"mod_racecaste", {2049, 0x105, 7}, [&] { return other->race == 5 && other->caste == 7; }},
        {"damage object", {2049, 50, 25, -1, -1, -1, -1, -1}, [&] { return other->shield == 100 && other->armour == 250; }},
        {"destroy", {2049, 400, 0}, [&] { return other->lifetime == 401; }},
        {"ep_add", {100}, [&] { return gamer->points == INT32_MAX; }},  // saturates
        {"ep_dec", {10}, [&] { return gamer->points == INT32_MAX - 10; }},
        {"set_rank", {3}, [&] { return gamer->rank == 3; }},
        {"add_medal", {1, 2}, [&] {
             return gamer->campaign_counters[1] == 2 && !qvtest::radio_posts.empty() &&
                    qvtest::radio_posts.back() == "0:SCRIPT_AWARD:1000:15";
         }},
        {"add_medal", {0, 1}, [&] { return gamer->campaign_counters[0] == 1; }},  // a commander's own medal
        {"courtmartial", {1}, [&] { return gamer->status == 1; }},
        {"alliance", {2, 3, 0x104}, [&] { return race_relations[2][3] == 4 && race_relations[3][2] == 0; }},
        {"alliance", {15, 0, 1}, [&] { return race_relations[2][3] == 4; }},  // outside the table: nothing
        {"autogen", {1, -1}, [&] { return ag_enabled == 1; }},
        {"autogen", {0, 1}, [&] { return (regions[1].flags & 0x8) != 0; }},
        {"set_weather", {9}, [&] { return script_weather == 2; }},
        {"set_playername", {1}, [&] { return std::string(gamer->name) == "Raiders at the gate."; }},
        {"acm_skip_enable", {1}, [&] { return mission_objectives.skip_allowed == 1; }},
        // The stores actions move cargo; a count never goes below 0.
        {"add_store", {2049, 10, 3, 11, 4}, [&] { return qvtest::cargo_text(*other) == "10x3 11x4"; }},
        {"del_store", {2049, 10, 5, 500, 1}, [&] { return qvtest::cargo_text(*other) == "11x4"; }},
        {"move_all_store", {4096, 2049}, [&] { return qvtest::cargo_text(*other) == "11x4"; }},
        {"jettison_store", {2049}, [&] { return qvtest::cargo_text(*other).empty(); }},
        {"damage object", {2049, 50, 25, -1, -1, -1, -1, -1}, [&] { return other->shield == 100; }},
        {"repair object", {2049}, [&] { return other->shield == 200 && other->armour == 1000; }},
        {"fleetcmd", {1}, [&] { return fleet_command_switch == 1; }},
        // Actions of subsystems still to come record their call.
        {"takeover", {2048, 2049}, [&] { return deferred("takeover"); }},
        {"set_fc_loadout", {2}, [&] { return gamer->fc[0].mission == 2; }},
        {"damage system", {0, 5, 10}, [&] { return gamer->components[5].condition == 40; }},
        {"damage system", {3, 2, 80}, [&] { return gamer->fc[2].components[2].condition == 0; }},  // at most all of it
        {"set_race", {5}, [&] { return gamer->race == 5; }},
        {"set_caste", {7}, [&] { return gamer->caste == 7; }},
        {"set_craft", {3}, [&] { return deferred("set_craft"); }},
        {"set_region", {1, 1, 1, 10, 20, 500, 0}, [&] { return deferred("set_region"); }},
        {"set_item", {5, 3}, [&] { return deferred("set_item"); }},
        // Away from a planet the day does not turn (the action's own test is below).
        {"set_tod", {1230}, [&] { return !deferred("set_tod") && planet_day_offset == 0; }},
        // Zone "Raiders at the gate." at grid (1, 2) of a planet of half extent 500,000.
        {"navigate on planet", {2049, 2, 1, 10, 20, 500, 7, 1}, [&] {
             const std::span<uint8_t> b = block_bytes(other->path_points);
             if (other->path_point_count != 1 || b.size() < sizeof(path_point)) return false;
             path_point p;
             std::memcpy(&p, b.data(), sizeof p);
             return other->state == 8 && other->order == 13 && p.kind == 1 && p.key == 7 &&
                    std::fabs(p.position.x - (500000 - 2 * 204800 - 20)) < 1e-6 &&
                    std::fabs(p.position.y - (10 + 204800 - 500000)) < 1e-6 && std::fabs(p.position.z - 152.4) < 1e-4;
         }},
        {"set_sound", {2, 3, 500, 80, 7}, [&] { return timed_event_queue && timed_event_queue->sound_name == "VOICE.WAV"; }},
        {"say", {0, 1, 0}, [&] { return !qvtest::radio_posts.empty() && qvtest::radio_posts.back() == "-34:Raiders at the gate.:1000:15"; }},
    };
    std::memset(race_relations, 0, sizeof race_relations);
    dynamics_import.planet_find_mzone = [](const char*, const char* zone, int* gx, int* gy, double* half) {
        if (std::string(zone) != "Raiders at the gate.") return false;
        *gx = 1;
        *gy = 2;
        *half = 500000;
        return true;
    };
    for (const row& c : table) {
        script_deferred_calls.clear();
        script_builder b;
        b.block(0).handler(script_code::on_user_event, {5}).action(c.name, c.operands);
        dynamic* self = add(space, 2048, b);
        script_user_event(5);
        EXPECT_TRUE(c.effect()) << c.name;
        regions[space].remove_dynamic(self, true);
        self->release(false);
        delete self;
    }
    ag_enabled = 0;
    fleet_command_switch = 0;
    std::memset(race_relations, 0, sizeof race_relations);
}

// The player-state actions leave the state alone for operands outside their
// range, a non-commander's commander medals, or a court-martialled player.
TEST_F(ScriptRun, PlayerStateActionsIgnoreOperandsOutsideTheirRange) {
    gamer->career = 3;
    gamer->components[5].condition = 50;
    struct row {
        const char* name;
        std::vector<double> operands;
    };
    const row table[] = {
        {"add_medal", {8, 1}},         // no ninth medal
        {"add_medal", {0, 1}},         // commanders only
        {"add_medal", {2, 1}},         // commanders only
        {"damage system", {49, 0, 10}},  // no such craft slot
        {"damage system", {0, 65, 10}},  // no such component
        {"damage system", {0, 5, -10}},  // a negative hit repairs nothing
        {"damage system", {17, 12, 10}},  // past a support craft's list
    };
    for (const row& c : table) {
        script_builder b;
        b.block(0).handler(script_code::on_user_event, {5}).action(c.name, c.operands);
        dynamic* self = add(space, 2048, b);
        script_user_event(5);
        regions[space].remove_dynamic(self, true);
        self->release(false);
        delete self;
    }
    for (int m = 0; m < 8; ++m) EXPECT_EQ(int(gamer->campaign_counters[m]), 0) << m;
    EXPECT_EQ(int(gamer->components[5].condition), 50);
    EXPECT_TRUE(qvtest::radio_posts.empty());
    // A court-martialled player gets no medal.
    gamer->status = 1;
    script_builder b;
    b.block(0).handler(script_code::on_user_event, {5}).action("add_medal", {1, 1});
    dynamic* self = add(space, 2048, b);
    script_user_event(5);
    EXPECT_EQ(int(gamer->campaign_counters[1]), 0);
    regions[space].remove_dynamic(self, true);
    self->release(false);
    delete self;
}

// Destroy planet: only on a planet surface; the planet's name goes to the
// terrain, the screen flashes white, and every object but the script's own
// and a spared player craft goes (people and player craft die, the rest
// vanishes); the surface is marked destroyed.
TEST_F(ScriptRun, DestroyPlanetClearsTheSurfaceAndTellsTheTerrain) {
    static std::vector<std::string> destroyed;
    static std::vector<int> flashes;
    static const dynamic* spared;
    destroyed.clear();
    flashes.clear();
    dynamics_import.planet_set_destroyed = [](const char* name) { destroyed.push_back(name); };
    world_import.player_spared = [](const dynamic* d) { return d == spared; };
    damage_import.screen_flash = [](int kind) { flashes.push_back(kind); };
    load(surface);
    script_builder b;
    b.block(0).handler(script_code::on_user_event, {5}).action("destroy planet", {surface});
    b.handler(script_code::on_user_event, {6}).action("destroy planet", {space});
    dynamic* self = add(surface, 2048, b);
    dynamic* person = add(surface, 2049);
    person->person_id = 4;
    // Inactive, so that its death (which does nothing to an inactive object)
    // tells apart from a vanish, which would remove it.
    person->life = life_deactivated;
    dynamic* thing = add(surface, 2050);
    dynamic* player = add(surface, 2051);
    spared = player;
    dynamic* elsewhere = add(space, 2052);

    // The second byte alone does not make a planet surface: the surface
    // kind does.
    regions[surface].surface_kind = 0;
    regions[surface].surface_flag = 1;
    script_user_event(5);
    EXPECT_TRUE(destroyed.empty()) << "a region without its surface kind is no planet";
    regions[surface].surface_kind = 3;
    script_user_event(6);
    EXPECT_TRUE(destroyed.empty()) << "nor is space";
    script_user_event(5);
    EXPECT_EQ(destroyed, std::vector<std::string>{"Sol surface"});
    EXPECT_EQ(flashes, std::vector<int>{1});
    EXPECT_TRUE(regions[surface].flags & 0x20);
    std::vector<const dynamic*> left;
    for (dynamic* d = dynamic_resolve(regions[surface].objects); d; d = dynamic_resolve(d->next)) left.push_back(d);
    EXPECT_EQ(left, (std::vector<const dynamic*>{self, person, player})) << "the thing vanished, the person was killed";
    EXPECT_EQ(person->life, life_deactivated);
    EXPECT_EQ(dynamic_resolve(regions[space].objects), elsewhere);
    (void)thing;
    damage_import.screen_flash = nullptr;
}

TEST_F(ScriptRun, TimeOfDaySetsTheNextStartOrTurnsThePlanetsDay) {
    // hhmm 1830 is minute 1,110: a process without a local player keeps it
    // for its next world's start.
    script_builder b;
    b.block(0).handler(script_code::on_user_event, {7}).action("set_tod", {1830});
    add(space, 2048, b);
    console_mode = 1;
    script_user_event(7);
    console_mode = 0;
    EXPECT_EQ(restart_time_of_day_offset, 1110);
    restart_time_of_day_offset = 0;
    // A local player away from any planet turns no day.
    script_user_event(7);
    EXPECT_EQ(planet_day_offset, 0);
    // The offset for a wanted time: forward through the day, scaled to its length.
    struct {
        int32_t wanted, local, day, offset;
    } cases[] = {{1110, 720, 1440, 390}, {720, 1110, 1440, 1050}, {1110, 720, 2880, 780}, {600, 600, 1440, 0},
                 {1110, 720, 0, 390}};
    for (const auto& c : cases)
        EXPECT_EQ(planet_day_offset_for(c.wanted, c.local, c.day), c.offset) << c.wanted << " " << c.local;
}

// The order actions give the object its order through the order operations:
// the order, state and links they leave are the operations' own.
TEST_F(ScriptRun, OrderActionsGiveTheirOrders) {
    dynamic* other = add(space, 2049);
    const platform::handle32 other_handle = head_handle(other);
    struct row {
        const char* name;
        std::vector<double> operands;
        std::function<bool(dynamic& self)> effect;
    };
    const row table[] = {
        {"jump", {2049}, [&](dynamic& d) { return d.target == other_handle && d.goal == other_handle && d.state == 7; }},
        {"dock", {2049, 5}, [&](dynamic& d) {
             return d.order == 0 && d.state == 2 && d.dock_station == other_handle && d.dock_stay_ms == 300000;
         }},
        {"dockwith", {2049, 2}, [&](dynamic& d) { return d.dock_station == other_handle && d.dock_stay_ms == -1; }},
        {"resupply", {5, 2049, 2048, 0}, [&](dynamic& d) {
             return other->dock_station == head_handle(&d) && other->dock_stay_ms == 300000;
         }},
        // Vega cannot be reached from Sol (no gates): the order is not given.
        {"hyperjump", {1}, [&](dynamic& d) { return d.order == 0 && d.goal_region == 0; }},
        {"patrol", {1}, [&](dynamic& d) { return d.order == 7 && d.goal_region == 1; }},
        {"lay", {1, 3}, [&](dynamic& d) { return d.order == 8 && d.goal_region == 1; }},
        {"minesweep", {1, 3}, [&](dynamic& d) { return d.order == 9; }},
        {"sad", {1, 3}, [&](dynamic& d) { return d.order == 4 && d.goal_region == 1; }},
        {"sead", {1, 3}, [&](dynamic& d) { return d.order == 5; }},
        {"cap", {1, 3}, [&](dynamic& d) { return d.order == 6; }},
        {"sar", {1, 3}, [&](dynamic& d) { return d.order == 10 && d.goal_region == 1 && d.order_value == 3; }},
        {"attack", {2049}, [&](dynamic& d) { return d.order == 1 && d.state == 7 && d.goal == other_handle; }},
        {"defend", {2049}, [&](dynamic& d) { return d.order == 3 && d.escorted == other_handle; }},
        {"recover", {2049, 4}, [&](dynamic& d) { return d.order == 11 && d.order_value == 4 && d.goal == other_handle; }},
        {"capture", {2049}, [&](dynamic& d) { return d.order == 1 && d.state == 7 && d.goal == other_handle; }},
        {"tow", {2049, 0, 0, 17}, [&](dynamic& d) { return d.order == 27; }},
        // An id that names nothing gives no order.
        {"attack", {4000}, [&](dynamic& d) { return d.order == 0 && !d.goal; }},
    };
    for (const row& c : table) {
        script_builder b;
        b.block(0).handler(script_code::on_user_event, {5}).action(c.name, c.operands);
        dynamic* self = add(space, 2048, b);
        order_calls = {};
        script_user_event(5);
        EXPECT_TRUE(c.effect(*self)) << c.name << " " << c.operands[0];
        regions[space].remove_dynamic(self, true);
        self->release(false);
        delete self;
        other->dock_station = other->goal = other->target = {};
    }
}

// "launch" makes a formation of a class around self and gives each craft of
// it the order of its order code.
TEST_F(ScriptRun, LaunchedCraftTakeTheOrderOfTheirCode) {
    // Object type 4: a fighter class (a type 0 is abstract).
    const int fighter = class_total;
    objdef fighter_def{};
    fighter_def.class_type = 22;
    fighter_def.class_flags = 0x28;
    fighter_def.bottom_distance = -1;
    fighter_def.turret_count = fighter_def.mount_count = fighter_def.tube_count = fighter_def.bay_count =
        fighter_def.pod_count = -1;
    objdef_table.push_back(fighter_def);
    objdef_count = class_total + 1;
    object_class_list.assign(size_t(class_total + 1), {"PLAIN.3D", "", 0});
    const std::vector<class_desc> tree = {{"FIGHTER", 122, int16_t(fighter)}};
    auto classes = class_file_bytes(tree);
    ASSERT_TRUE(classes.has_value());
    ASSERT_EQ(class_read(*classes, "objclass.dat"), "");
    dynamic* other = add(space, 2049);
    const platform::handle32 other_handle = head_handle(other);
    struct row {
        int order;
        std::function<bool(dynamic& craft)> effect;
    };
    const row table[] = {
        {82, [&](dynamic& c) { return c.order == 1 && c.state == 7 && c.goal == other_handle; }},
        {10, [&](dynamic& c) { return c.goal == other_handle && c.state == 7; }},
        {14, [&](dynamic& c) { return c.goal == other_handle && c.state == 7; }},
        {83, [&](dynamic& c) { return c.order == 3 && c.escorted == other_handle; }},
        {84, [&](dynamic& c) { return c.order == 12 && c.state == 14; }},
        {74, [&](dynamic& c) { return c.order == 7; }},  // 2049 is no region: the goal region stays
        {76, [&](dynamic& c) { return c.order == 10; }},  // 2049 is no region either
        {130, [&](dynamic& c) { return c.order == 1 && c.goal == other_handle; }},
    };
    for (const row& c : table) {
        script_builder b;
        b.block(0).handler(script_code::on_user_event, {5}).action("launch", {-1, double(fighter), 2, double(c.order), 2049, 0, 0, 0});
        dynamic* self = add(space, 2048, b);
        std::vector<dynamic*> before;
        for (dynamic* d = dynamic_resolve(regions[space].objects); d; d = dynamic_resolve(d->next)) before.push_back(d);
        order_calls = {};
        script_user_event(5);
        std::vector<dynamic*> made;
        for (dynamic* d = dynamic_resolve(regions[space].objects); d; d = dynamic_resolve(d->next))
            if (std::find(before.begin(), before.end(), d) == before.end()) made.push_back(d);
        ASSERT_EQ(made.size(), 2u) << c.order;
        for (dynamic* craft : made) {
            EXPECT_TRUE(c.effect(*craft)) << "order code " << c.order;
            EXPECT_EQ(dynamic_resolve(craft->home), self);  // the launcher is their home
            regions[space].remove_dynamic(craft, true);
            craft->release(false);
            delete craft;
        }
        regions[space].remove_dynamic(self, true);
        self->release(false);
        delete self;
    }
    class_free_all();
    object_class_list.clear();
}

TEST_F(ScriptRun, EventsRunTheirHandlersForTheRightSelf) {
    // A seen handler in 2048 names 2049: it runs with 2049 as self.
    script_builder a;
    a.block(0).handler(script_code::on_seen, {2049}).action("flag1", {1, 4096});
    a.handler(script_code::on_damage_band, {2049, 50}).action("flag2", {1, 4096});
    a.handler(script_code::on_reach, {0, 100}).action("ep_add", {1});
    a.handler(script_code::on_detect, {2049}).action("ep_add", {10});
    a.separator().block(7).handler(script_code::on_user_event, {4}).action("flag9", {1, 4096});
    a.separator();  // a separator without a block after it ends the list
    a.handler(script_code::on_user_event, {4}).action("flag8", {1, 4096});
    dynamic* first = add(space, 2048, a);
    script_builder c;
    c.block(0).handler(script_code::on_damage_band, {2049, 60}).action("flag3", {1, 4096});
    dynamic* victim = add(space, 2049, c);

    script_on_seen(victim);
    EXPECT_EQ(script_flags_test(0x41, 2049), 0x41u);  // seen, and flag1 of self = 2049
    EXPECT_EQ(script_flags_test(0x40, 2048), 0u);
    // Only the first matching band handler in the region's order runs.
    script_on_damage_band(victim, 70, 40);
    EXPECT_EQ(script_flags_test(0x80, 2048), 0x80u);
    EXPECT_EQ(script_flags_test(0x100, 2049), 0u);
    // The same reach id twice in a row signals once.
    for (int id : {100, 100, 5, 100}) script_signal_reach(first, id, 0);
    EXPECT_EQ(int{gamer->points}, 2);
    // Objective blocks gate handlers: block 7 runs only while objective 7 is current.
    script_user_event(4);
    EXPECT_EQ(script_flags_test(0x4000, 2048), 0u);
    mission_objective o;
    o.key = 7;
    mission_objectives_set({o});
    script_user_event(4);
    EXPECT_EQ(script_flags_test(0x4000, 2048), 0x4000u);
    EXPECT_EQ(script_flags_test(0x2000, 2048), 0u);
    // A fired detect handler stays fired until re-armed.
    first->tracked = block_alloc(sizeof(platform::handle32), "Test", __LINE__);
    const platform::handle32 h = head_handle(victim);
    std::memcpy(block_bytes(first->tracked).data(), &h, sizeof h);
    first->tracked_count = 1;
    script_on_detection(first);
    script_on_detection(first);
    EXPECT_EQ(int{gamer->points}, 12);
    const long detect = [&] {
        for (long p = script_first_handler(first); p >= 0; p = script_next_handler(first, size_t(p)))
            if (block_bytes(first->script)[size_t(p)] == script_code::on_detect_fired) return p;
        return -1L;
    }();
    ASSERT_GE(detect, 0);
    script_rearm_detection(first, int(detect));
    script_on_detection(first);
    EXPECT_EQ(int{gamer->points}, 22);
    EXPECT_EQ(script_detection.detected, platform::handle32{});
}

TEST_F(ScriptRun, TheListenerIndexRunsTheHandlersOfThePlainWalk) {
    // The same world and events twice, walked and indexed: the program log
    // (every action with its self, in order) and the flags must agree.
    auto run = [&](bool indexed) {
        script_listener_index_enabled = indexed;
        script_builder a;
        a.block(0).handler(script_code::on_user_event, {1}).action("flag1", {1, 4096}).action("signal", {2, 0});
        a.handler(script_code::on_seen, {2049}).action("flag2", {1, 4096});
        add(space, 2048, a);
        script_builder b;
        b.block(0).handler(script_code::on_user_event, {2}).action("flag3", {1, 4096});
        b.handler(script_code::on_attacked, {2048}).action("flag4", {1, 4096});
        b.handler(script_code::on_destroyed, {2050}).action("ep_add", {1});
        dynamic* second = add(space, 2049, b);
        script_builder c;  // handlers only while objective 7 is current
        c.block(0).handler(script_code::on_start, {}).action("flag5", {1, 4096});
        c.separator().block(7).handler(script_code::on_user_event, {1}).action("flag6", {1, 4096});
        c.handler(script_code::on_damage_band, {2049, 50}).action("flag7", {1, 4096});
        dynamic* gated = add(space, 2050, c);
        add(space, 2051);  // a script without handlers
        script_builder d;
        d.block(0).handler(script_code::on_damage_band, {2049, 60}).action("flag8", {1, 4096});
        d.handler(script_code::on_region_clear, {space}).action("flag9", {1, 4096});
        add(space, 2052, d);
        start_log();
        {
            const script_listener_scope scope;
            script_user_event(1);
            script_on_seen(second);
            script_on_attacked(second, nullptr);
            script_on_damage_band(second, 70, 40);
            mission_objective o;
            o.key = 7;
            mission_objectives_set({o});
            script_user_event(1);
            // Objects listed, moved and unlisted between events.
            script_builder late;
            late.block(0).handler(script_code::on_user_event, {1}).action("ep_add", {5});
            add(other_space, 2053, late);
            regions[space].remove_dynamic(gated, false);
            regions[other_space].add_dynamic(gated, nullptr);
            script_user_event(1);
            script_on_damage_band(second, 70, 40);
            script_on_destroyed(gated);
            script_on_region_clear();
        }
        std::string trace = stop_log();
        for (int id = 2048; id <= 2053; ++id) trace += " " + std::to_string(script_flags_test(0xffffffu, id));
        return trace + " " + std::to_string(int{gamer->points});
    };
    const std::string walked = run(false);
    TearDown();
    SetUp();
    const std::string indexed = run(true);
    script_listener_index_enabled = true;
    EXPECT_NE(walked.find("flag8 "), std::string::npos) << walked;  // the later band handler, once 2050 left
    EXPECT_EQ(indexed, walked);
}

TEST_F(ScriptRun, PlacementAndTheNavigationList) {
    dynamic* anchor = add(space, 2050);
    anchor->radius = 100;
    anchor->position = vec3d(1000, 0, 0);
    script_builder b;
    b.start(0, placement_near, {2050, 2, 4096}).nav(18, {1}).action("flee").nav(14, {2050}).nav_end();
    dynamic* d = add(space, 2048, b);
    crt::srand(7);
    script_init_object(&regions[space], d);
    EXPECT_NE(d->flags & object_active_from_start, 0u);
    EXPECT_EQ(d->event_bits & script_run_nav_after_placement, script_run_nav_after_placement);
    // d = random(0..499) + 100 + 10 + 500 + 2000 along the anchor's first axis.
    const double along = d->position.x - 1000;
    EXPECT_GE(along, 2610);
    EXPECT_LT(along, 3110);
    EXPECT_LT(std::fabs(d->position.y), along / 2);
    // One record per call; a record that is no navigation record is passed
    // over on its own call.
    // One record per call. Vega has no route from Sol: no order, the list
    // stays on the record. A record that is no navigation record is passed
    // over on its own call.
    script_run_nav_order(*d);
    EXPECT_NE(int{d->order}, 26);
    const uint32_t on_hyperjump = d->nav_cursor;
    EXPECT_NE(on_hyperjump, 0u);
    script_run_nav_order(*d);
    EXPECT_GT(uint32_t{d->nav_cursor}, on_hyperjump);
    EXPECT_FALSE(d->goal);
    // The fly-to order takes the object off its list.
    script_run_nav_order(*d);
    EXPECT_EQ(d->target, head_handle(anchor));
    EXPECT_EQ(d->goal, head_handle(anchor));
    EXPECT_EQ(int{d->state}, 7);
    EXPECT_EQ(uint32_t{d->nav_cursor}, 0u);
    script_run_nav_order(*d);
    EXPECT_EQ(d->goal, head_handle(anchor));
    // A delayed object stays hidden until it activates.
    script_builder late;
    late.start(5000, placement_random);
    dynamic* hidden = add(space, 2051, late);
    script_init_object(&regions[space], hidden);
    EXPECT_EQ(int{hidden->life}, int{life_deactivated});
    EXPECT_EQ(int{hidden->rebuild_countdown}, 5000);
    EXPECT_EQ(hidden->flags & object_active_from_start, 0u);
}

// The two placements without random draws: circling an anchor, and a place
// in the anchor's formation at a bearing of steps just under 30 degrees.
TEST_F(ScriptRun, CircleAndFormationPlacements) {
    dynamic* anchor = add(space, 2050);
    anchor->radius = 100;
    anchor->position = vec3d(1000, 0, 0);
    const platform::handle32 anchor_handle = head_handle(anchor);

    script_builder circling;
    circling.start(0, placement_circle, {2050, 400, 30, 5, 6}).nav_end();
    dynamic* c = add(space, 2048, circling);
    script_init_object(&regions[space], c);
    EXPECT_DOUBLE_EQ(double{c->position.x}, 1000);
    EXPECT_DOUBLE_EQ(double{c->position.y}, 500);  // distance + the anchor's radius
    EXPECT_EQ(int32_t{c->orbit_radius}, 500);
    EXPECT_EQ(c->orbit_centre, anchor_handle);
    EXPECT_FLOAT_EQ(float{c->speed}, 30);
    EXPECT_EQ(int{c->orbit_tilt[0]}, 5);
    EXPECT_EQ(int{c->orbit_tilt[1]}, 6);
    EXPECT_EQ(int{c->maneuver}, 5);
    EXPECT_EQ(int{c->state}, 4);
    EXPECT_EQ(int{c->order}, 15);
    // A circling speed beyond the class's top speed is held at it.
    objdef_table[plain_class].max_speed = 20;
    script_builder fast;
    fast.start(0, placement_circle, {2050, 400, 30, 5, 6}).nav_end();
    dynamic* held = add(space, 2052, fast);
    script_init_object(&regions[space], held);
    EXPECT_FLOAT_EQ(float{held->speed}, 20);
    objdef_table[plain_class].max_speed = 0;

    script_builder formation;
    formation.start(0, placement_formation, {2050, 400, 3}).nav_end();
    dynamic* f = add(space, 2051, formation);
    script_init_object(&regions[space], f);
    // d = 400 + 10 (own radius) + 100 (anchor's); bearing 3 is 3 x 0x1555 turns/65536.
    const double turn = 3.0 * 0x15550000u / 4294967296.0 * 2 * M_PI;
    EXPECT_NEAR(double{f->position.x}, 1000 + 510 * std::cos(turn), 1e-6);
    EXPECT_NEAR(double{f->position.y}, 510 * std::sin(turn), 1e-6);
    EXPECT_NEAR(double{f->formation_offset.y}, 510 * std::sin(turn), 1e-6);
    EXPECT_EQ(f->leader, anchor_handle);
    EXPECT_EQ(f->escorted, anchor_handle);
    EXPECT_EQ(f->target, anchor_handle);
    EXPECT_EQ(int{f->order}, 3);
    EXPECT_EQ(int{f->state}, 5);
    EXPECT_EQ(int{f->maneuver}, 2);

    // Without its anchor a formation place is not taken.
    script_builder lost;
    lost.start(0, placement_formation, {4000, 400, 3}).nav_end();
    dynamic* l = add(space, 2052, lost);
    script_init_object(&regions[space], l);
    EXPECT_EQ(int{l->order}, 0);
    EXPECT_FALSE(l->leader);
}

}  // namespace
