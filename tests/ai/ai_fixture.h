/*
 * Builds a complete small game state before each test and takes it down again afterwards. SetUp
 * fills the regions, class tables, import hooks and craft records, in that order, and then loads
 * the regions so that objects can be listed in them. Tests add objects with make and
 * player_record, and read what happened from `radio` and the voice queue. TearDown releases the
 * objects before the tables they refer to and then expects no handle or block to be left, so a
 * leak fails the test that caused it. A derived fixture runs this SetUp before its own and this
 * TearDown after its own.
 */
#pragma once
// A small world for the think step and craft AI tests: two space regions
// (Sol with a planet, a moon and a jump point, each with its static object;
// Vega), a planet surface and NulSpace, named classes of the kinds the AI tells
// apart, the craft records, the player's craft as a hook, and recorders of
// the pilots' radio lines and the queued voices.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"
#include "tests/support/log_capture.h"

namespace aitest {

// The player_craft hook reads this on each call, so a test can change the player's craft midway.
inline dynamic* the_player = nullptr;
// One entry for each radio line, the pilot's slot and the text: "3 HELLO" for slot 3.
inline std::vector<std::string> radio;

class AiFixture : public testing::Test {
protected:
    // The values index the names, types and flags in SetUp as well as the class tables, so a new
    // class needs an entry at the same position in all three arrays. A missing name would be a
    // null pointer passed to strlen.
    enum : int {
        fighter,  // 22, flies missions (0x20), one gun mount
        cruiser,  // 23
        carrier,  // 24, flies missions with flag 0x08
        frigate,  // 21
        station,  // 26, with bays
        tank,     // 14, armed
        trooper,  // 5, a person
        scout,    // 22 without weapons, flies missions
        missile,  // 0, a weapon class
        class_total
    };
    // Also the indexes into `regions`; SetUp loads each one below region_total.
    enum : int { sol, vega, surface, nulspace, region_total };

    void SetUp() override {
        std::vector<connect_region_desc> list(region_total);
        list[sol].names = {"Sol", "", "", "", ""};
        list[vega].names = {"Vega", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[surface].parent = sol;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        // Location ids above the class indexes: objects are not locations.
        list[sol].location_base = 1000;
        // Links are region indexes: the planet leads to its surface and the gate to Vega, while
        // the moon has none.
        list[sol].locations = {{.id = 1000, .kind = 1, .links = {surface}, .name = "Planet"},
                               {.id = 1001, .kind = 2, .name = "Moon"},
                               {.id = 1002, .kind = 4, .links = {vega}, .name = "Gate"}};
        // The list is written as a connect file and read back, so the regions are filled by the
        // game's own reader.
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        // A failed assertion leaves SetUp at once; googletest then skips the test body but still
        // runs TearDown. A derived SetUp goes on unless it checks HasFatalFailure itself.
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        static const char* names[class_total] = {"FIGHTER", "CRUISER", "CARRIER", "FRIGATE", "STATION",
                                                 "TANK",    "TROOPER", "SCOUT",   "MISSILE"};
        static const int16_t types[class_total] = {22, 23, 24, 21, 26, 14, 5, 22, 0};
        static const uint32_t flags[class_total] = {0x20, 0, 0x28, 0, 0, 0, 0x20, 0x20, 0x4000};
        // Assigning fresh entries also drops whatever an earlier test changed in a class.
        objdef_table.assign(class_total, objdef{});
        class_table.clear();
        // Cleared and resized rather than assigned, because each entry owns its name through a
        // unique_ptr and cannot be copied.
        class_table.resize(class_total);
        object_class_list.clear();
        for (int i = 0; i < class_total; ++i) {
            objdef& def = objdef_table[size_t(i)];
            def.class_type = types[i];
            def.class_flags = flags[i];
            def.mount_count = i == scout ? 0 : 1;
            // The extra byte is the terminating zero, which memcpy copies along: "FIGHTER" takes 8
            // bytes.
            const size_t n = std::strlen(names[i]) + 1;
            class_table[size_t(i)].name = std::make_unique<char[]>(n);
            std::memcpy(class_table[size_t(i)].name.get(), names[i], n);
            object_class_list.push_back({std::string(names[i]) + ".3D", names[i], 0});
        }
        objdef_count = class_total;
        alliance_init();
        program_mode_reset();
        multiplayer_program = false;
        // Emptied before the two hooks below are set, so no hook of another test stays in place.
        world_import = {};
        dynamics_import = {};
        factory_import = {};
        the_player = nullptr;
        radio.clear();
        disable_object_tracking = 0;
        sound_effects_enabled = 1;
        transit_mode = 0;
        dynamics_import.player_craft = [] { return the_player; };
        factory_import.pilot_radio_message = [](int slot, const char* text) {
            radio.push_back(std::to_string(slot) + " " + text);
            return true;
        };
        ASSERT_EQ(craft_records_static_build(), 0);
        ASSERT_EQ(waypoints_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // The regions need their groups before the static objects below can join Sol's.
        for (int r = 0; r < region_total; ++r) load(r);
        object_group* g = group_from_handle(regions[sol].group);
        // Taken by reference, so that the handle is stored in the region's own location. The
        // fixture keeps no other hold on these objects; they have to go when TearDown unloads the
        // regions.
        for (region_location& l : region_locations(regions[sol])) {
            auto* o = new object_core;
            o->region = region_handle(sol);
            o->life = life_active;
            l.static_object = head_handle(o);
            group_add_static(*g, o);
        }
        standin_reset();
        standin_recording = true;
        // A fixed seed gives each test the same run of random numbers.
        crt::srand(1);
    }

    void TearDown() override {
        standin_recording = false;
        standin_reset();
        clear_voices();
        sound_effects_enabled = 0;
        // Objects and craft records hold handles to the class entries, so they go before the class
        // tables are cleared.
        region_unload_all();
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        world_import = {};
        dynamics_import = {};
        factory_import = {};
        the_player = nullptr;
        connect_free();
        objdef_table.clear();
        object_class_list.clear();
        objdef_count = 0;
        class_table.clear();
        program_mode_reset();
        if (program_log) qvtest::stop_log();
        // Counted before the handles are reset, while anything left behind still shows.
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }

    // Marks the region loaded by hand: it gets a group named after it, such as "Sol.3DC", and
    // joins the loaded regions.
    static void load(int index) {
        object_group* g = group_create(std::string(regions[index].name()) + ".3DC");
        group_link(g);
        regions[index].group = g->handle;
        regions[index].loaded = 1;
        loaded_regions_append(&regions[index]);
    }

    // An active AI object of the class, listed in the region.
    static dynamic* make(int class_index, int where = sol, vec3d position = {}) {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        // No owner and no crew member; a test that wants a crew member sets person_id afterwards.
        d->owner_slot = -1;
        d->person_id = -1;
        d->class_index = int16_t(class_index);
        d->objdef = d->core_def = objdef_handle(class_index);
        d->class_entry = class_tree_handle(&class_table[size_t(class_index)]);
        d->life = life_active;
        d->condition = d->systems_condition = 100;
        d->think_period = 5000;
        d->region = region_handle(where);
        d->set_position(position);
        // Region and position are set before the object is listed. A test that removes the object
        // from the region again has to delete it.
        regions[where].add_dynamic(d, nullptr);
        return d;
    }
    // A craft record of the player's side, active in a region.
    static craft_record* player_record(int slot, int class_index, int where = sol) {
        // The record already exists from SetUp, so it is filled in rather than allocated, and must
        // not be deleted. Use a slot once in a test, since each call lists the record again.
        craft_record* c = craft_record_at(slot);
        c->flags = object_placed | object_is_dynamic;
        c->class_index = int16_t(class_index);
        c->objdef = c->core_def = objdef_handle(class_index);
        c->class_entry = class_tree_handle(&class_table[size_t(class_index)]);
        c->life = life_active;
        c->person_id = -1;
        c->condition = c->systems_condition = 100;
        c->region = region_handle(where);
        regions[where].add_dynamic(c, nullptr);
        return c;
    }
    // Gives the object `n` tracked slots (objects made here have none).
    static void track(dynamic* d, int n) {
        // The old block goes first, so calling this again does not leak. The count is stored in 8
        // bits, so `n` must stay within 0 to 255.
        block_free(d->tracked);
        d->tracked_count = uint8_t(n);
        d->tracked = block_alloc(size_t(n) * sizeof(platform::handle32), "test", 0);
    }
    // The length comes from the block's size, not tracked_count. The span is a view of the block,
    // so fetch it again after another call of track.
    static std::span<platform::handle32> tracked(dynamic* d) {
        std::span<uint8_t> b = block_bytes(d->tracked);
        return {reinterpret_cast<platform::handle32*>(b.data()), b.size() / sizeof(platform::handle32)};
    }
    // `a` and `b` hostile to each other.
    static void enemies(dynamic* a, dynamic* b) {
        a->add_relation(b, true);
        b->add_relation(a, true);
    }
    // 0 is the planet, 1 the moon and 2 the gate, as listed in SetUp.
    static object_core* location_object(int n) {
        return static_cast<object_core*>(head_resolve(region_locations(regions[sol])[size_t(n)].static_object));
    }
    static bool is(platform::handle32 h, const object_core* o) { return h == head_handle(o); }
    static void the_player_is(dynamic* d) { the_player = d; }

    // The voices queued since the test began, in order.
    static std::vector<std::string> voices() {
        // The queue is only read, so a second call returns the earlier voices again.
        std::vector<std::string> out;
        for (voice_entry* e = sound_voice_queue; e; e = e->next) out.push_back(e->text);
        return out;
    }
    static void clear_voices() {
        while (voice_entry* e = sound_voice_queue) {
            // The head moves on before the entry is deleted, because `next` is gone afterwards.
            sound_voice_queue = e->next;
            delete e;
        }
    }
};

}  // namespace aitest
