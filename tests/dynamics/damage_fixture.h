/*
 * Builds and dismantles a complete miniature game state around each test. SetUp fills the global
 * region, class and craft record tables, then installs hooks in the import structures; tests place
 * objects with the static makers and call the game code on them. What that code reports through a
 * hook ends up as text in a shared list, which tests query afterwards by exact string. Because the
 * state is global, TearDown empties it again and checks that no object heads or blocks remain.
 */
#pragma once
// A small world for the damage, destruction, derelict and scoring tests: a
// space region and a planet surface, named classes of the kinds the rules
// tell apart, the craft records, a zeroed command state, the player's craft
// as a hook, and recorders of the command-state operations, voices of the
// damage import and pod launches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"
#include "tests/support/log_capture.h"

namespace qvtest {

// These live at namespace scope because the hooks are lambdas without captures and can reach only
// such variables. SetUp resets them, so nothing carries over between tests.
inline dynamic* the_player = nullptr;
inline std::vector<std::string> command_calls;
inline std::vector<dynamic*> launched_pods;
inline int pod_class_index = 0;
// Number of upcoming pod launches that return null. With 1, the first launch fails and the second
// makes a pod.
inline int launch_failures_left = 0;

// A derived fixture must run this SetUp before its own additions, since it clears the import
// structures, and this TearDown after its own cleanup.
class DamageFixture : public testing::Test {
protected:
    // The values index the class tables, so their order must match the names and types arrays in
    // SetUp: station is 3, and entry 3 holds "STATION" and type 26. A new class needs an entry in
    // all three places, before class_total.
    enum : int {
        fighter,   // 22: weapons, engines, systems
        freighter, // 2: systems only, carries cargo
        warship,   // 3: leaves a wreck
        station,   // 26
        cargo_pod, // 4
        mine,      // 10, blast 100 over 1000
        naval,     // 17
        person,    // 5
        turret,    // 15 with the never-surrender flag
        probe,     // 12
        shuttle,   // 20
        shot,      // 0, a missile class
        drone,     // 18
        class_total
    };
    // region_total doubles as the index, 3, of the first region that a describe_regions override
    // appends.
    enum : int { space, surface, nulspace, region_total };

    void SetUp() override {
        std::vector<connect_region_desc> list(region_total);
        list[space].names = {"Sol", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        // Runs before the list is turned into bytes, so whatever an override adds passes through
        // the same write and read as the basic regions.
        describe_regions(list);
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        regions[surface].surface_flag = 1;

        static const char* names[class_total] = {"FIGHTER", "FREIGHTER", "WARSHIP", "STATION", "POD", "MINE",
                                                 "FRIGATE", "TROOPER", "TURRET", "PROBE", "SHUTTLE", "MISSILE",
                                                 "DRONE"};
        static const int16_t types[class_total] = {22, 2, 3, 26, 4, 10, 17, 5, 15, 12, 20, 0, 18};
        objdef_table.assign(class_total, objdef{});
        class_table.clear();
        // An entry owns its name through a unique_ptr and so cannot be copied in by assign;
        // clearing first makes resize construct every entry afresh.
        class_table.resize(class_total);
        for (int i = 0; i < class_total; ++i) {
            objdef_table[size_t(i)].class_type = types[i];
            const size_t n = std::strlen(names[i]) + 1;
            class_table[size_t(i)].name = std::make_unique<char[]>(n);
            std::memcpy(class_table[size_t(i)].name.get(), names[i], n);
        }
        // The class list names each class by a text key; with no language
        // loaded the key is the name the logs show.
        object_class_list.clear();
        for (int i = 0; i < class_total; ++i)
            object_class_list.push_back({std::string(names[i]) + ".3D", names[i], 0});
        objdef_table[mine].blast_strength = 100;
        objdef_table[mine].weapon_range = 1000;
        objdef_table[warship].wreck_minutes = 5;
        objdef_table[turret].class_flags = 0x4000;
        objdef_table[shot].class_flags = 0x4000;
        objdef_count = class_total;
        pod_class_index = cargo_pod;
        alliance_init();
        program_mode_reset();
        multiplayer_program = false;  // the single-player program
        dedicated_server = 0;

        // The hooks must be set after this, or the clearing would wipe them.
        world_import = {};
        damage_import = {};
        dynamics_import = {};
        the_player = nullptr;
        command_calls.clear();
        launched_pods.clear();
        launch_failures_left = 0;
        loss_calls.clear();
        order_calls = {};
        effect_calls = {};
        station_capture_count = 0;
        // Reads the variable at call time, so a test may choose the player's craft after SetUp.
        dynamics_import.player_craft = [] { return the_player; };
        damage_import.launch_pod = [](dynamic& victim, int kind, int index, const char*) -> dynamic* {
            // Recorded before the failure check, so a refused launch also shows up in
            // command_calls, though not in launched_pods.
            command_calls.push_back("launch " + std::to_string(kind) + " " + std::to_string(index));
            if (launch_failures_left > 0) {
                --launch_failures_left;
                return nullptr;
            }
            dynamic* pod = make_object(pod_class_index, victim.region);
            launched_pods.push_back(pod);
            return pod;
        };
        damage_import.fc_shot_down = [](int i) { command_calls.push_back("fc_shot_down " + std::to_string(i)); };
        damage_import.fc_pod_lost = [](int i) { command_calls.push_back("fc_pod_lost " + std::to_string(i)); };
        damage_import.fc_destroyed = [](int i) { command_calls.push_back("fc_destroyed " + std::to_string(i)); };
        damage_import.sc_destroyed = [](int i) { command_calls.push_back("sc_destroyed " + std::to_string(i)); };
        damage_import.oc_destroyed = [](int i) { command_calls.push_back("oc_destroyed " + std::to_string(i)); };
        damage_import.credit_kill = [](int slot) { command_calls.push_back("kill " + std::to_string(slot)); };
        damage_import.pilot_radio = [](int slot, const char* text) {
            command_calls.push_back("radio " + std::to_string(slot) + " " + text);
        };

        ASSERT_EQ(craft_records_static_build(), 0);
        ASSERT_EQ(waypoints_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // Only these two regions get a group and count as loaded; nulspace is described but stays
        // unloaded.
        load(space);
        load(surface);
        // A fixed seed makes the random draws of a test repeatable; tests that need a particular
        // draw seed again.
        crt::srand(1);
    }

    void TearDown() override {
        region_unload_all();
        // Each call flushes at most one group, so it repeats until none is left.
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        if (gamer_bytes) {
            // gamer points into gamer_bytes, so it is cleared before the buffer goes.
            gamer = nullptr;
            gamer_bytes.reset();
        }
        world_import = {};
        damage_import = {};
        dynamics_import = {};
        the_player = nullptr;
        // A loss starts the player's end sequence: none runs on.
        transit_mode = 0;
        transit_countdown = 0;
        last_launched = {};
        connect_free();
        objdef_table.clear();
        object_class_list.clear();
        objdef_count = 0;
        class_table.clear();
        program_mode_reset();
        if (program_log) stop_log();
        // The leak check: it comes after the releases above and before the handle reset below.
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }

    // Tests that need more of the region list (locations) add it here.
    virtual void describe_regions(std::vector<connect_region_desc>&) {}

    // The navigation tests' region list: Sol's planet Orrin IV (location 0,
    // the surface below it) and a gate (location 1) to a second space region,
    // Vega (index `region_total`), which it appends.
    static void describe_planet_and_gate(std::vector<connect_region_desc>& list) {
        list[surface].parent = space;
        connect_location_desc planet;
        planet.id = 0;
        planet.kind = 1;
        planet.name = "Orrin IV";
        planet.links = {surface};
        connect_location_desc jump;
        jump.id = 1;
        jump.kind = 4;
        jump.name = "Gate";
        // Correct only while the list still has its initial three entries, because the region
        // pushed below must land at index region_total.
        jump.links = {region_total};
        list[space].locations = {planet, jump};
        connect_region_desc other;
        other.names = {"Vega", "", "", "", ""};
        list.push_back(other);
    }

    static void load(int index) {
        object_group* g = group_create(std::string(regions[index].name()) + ".3DC");
        group_link(g);
        regions[index].group = g->handle;
        regions[index].loaded = 1;
        loaded_regions_append(&regions[index]);
    }

    // An active object of the class, whole, listed in the region.
    static dynamic* make_object(int class_index, platform::handle32 where) {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        // Slot 0 is a real craft record, so "none" has to be -1.
        d->owner_slot = -1;
        d->person_id = -1;
        d->class_index = int16_t(class_index);
        d->objdef = d->core_def = objdef_handle(class_index);
        d->class_entry = class_tree_handle(&class_table[size_t(class_index)]);
        d->life = life_active;
        d->health_engines = d->health_weapons = d->health_structure = d->health_systems = 100;
        d->condition = d->systems_condition = 100;
        d->region = where;
        // With a handle that resolves to no region, the object is returned unlisted.
        if (region* r = region_from_handle(where)) r->add_dynamic(d, nullptr);
        return d;
    }
    static dynamic* make(int class_index, int where = space) {
        return make_object(class_index, region_handle(where));
    }

    // Leaves condition and systems_condition alone: after setting 16 everywhere they still read
    // 100 unless the test changes them too.
    static void set_health(dynamic& d, uint8_t engines, uint8_t weapons, uint8_t structure, uint8_t systems) {
        d.health_engines = engines;
        d.health_weapons = weapons;
        d.health_structure = structure;
        d.health_systems = systems;
    }

    // A craft record of the player's side, active in a region.
    static craft_record* player_record(int slot, int class_index, int where = space) {
        craft_record* c = craft_record_at(slot);
        c->flags = object_placed | object_is_dynamic;
        c->class_index = int16_t(class_index);
        c->objdef = c->core_def = objdef_handle(class_index);
        c->class_entry = class_tree_handle(&class_table[size_t(class_index)]);
        c->life = life_active;
        c->person_id = -1;
        c->health_engines = c->health_weapons = c->health_structure = c->health_systems = 100;
        c->condition = c->systems_condition = 100;
        // A second call for the same slot restores class, life and health but ignores `where`;
        // adding the record again would list it twice.
        if (c->region) return c;  // listed already
        c->region = region_handle(where);
        regions[where].add_dynamic(c, nullptr);
        return c;
    }

    // The command state with every byte zero, components in good condition.
    GAMER_CLASS& make_gamer() {
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        // A component at 0 can destroy its craft, so the zeroed state alone would not do.
        for (int i = 0; i < component_index_count; ++i) gamer->component(i)->condition = 100;
        return *gamer;
    }

    static void start_log() { qvtest::start_log(); }
    static std::string stop_log() { return qvtest::stop_log(); }
    // Matches the whole text, arguments included, as in "radio 4 PILOT_CRITICAL_SYSTEMS".
    static bool called(const std::string& what) {
        for (const std::string& c : command_calls)
            if (c == what) return true;
        return false;
    }
    // Counts exact matches in loss_calls, so a text with numbers such as "band 16 15" must be
    // given in full.
    static int losses(const std::string& what) {
        int n = 0;
        for (const loss_call& c : loss_calls) n += c.what == what ? 1 : 0;
        return n;
    }

    std::unique_ptr<uint8_t[]> gamer_bytes;
};

}  // namespace qvtest
