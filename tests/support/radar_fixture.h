/*
 * Sets up and tears down the global state that radar, contact and marker tests run on, so that
 * each test starts from the same world. SetUp builds in dependency order: regions, class tables,
 * alliances, import hooks, craft records, groups with their statics, and finally drawing and
 * radar. A test then places objects with make, seats the player with board, calls rebuild and
 * reads the contacts through listed or is_listed. Almost all of this state is global to the
 * program, so whatever SetUp changes or installs has to be undone or reset in TearDown.
 */
#pragma once
// A small world for the radar contacts, the target operations and the
// markers: Sol (space, with a planet, a jump point and a gate as located
// statics), a planet surface and Vega; classes of the kinds the radar tells
// apart; the craft records; the player's craft as a hook; three sides
// toward the player (race 1): race 1 friendly, race 2 hostile, race 3
// neutral. Markers draw on a recording device of 640 x 480 with an
// identity projection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace radartest {

// Reached by the code under test through the hooks SetUp installs: the_player by a lambda, the
// other three by address. A test changes them by plain assignment, and SetUp puts the starting
// values back.
inline dynamic* the_player = nullptr;
inline int frame_ms = 100;
inline int blink = 0;
inline bool cheat = false;

class RadarFixture : public testing::Test {
protected:
    // These values index the parallel arrays in SetUp as well as objdef_table, class_table and
    // object_class_list. A new class needs an entry at the same position in names, types,
    // radar_flags and def_flags.
    enum : int {
        fighter,    // 22, space craft
        carrier,    // 24, space craft
        tank,       // 14, ground, tactical
        trooper,    // 5, a person on the ground
        buoy,       // 2, navigation, counts everywhere (0x2)
        freighter,  // 2, civil space craft
        missile,    // 0, weapon: missile/mine and radar bits
        mine,       // 10, a mine
        blank,      // no class flags
        class_total
    };
    // Positions in the region list written by SetUp, and so the indices into regions that load,
    // make, board and rebuild take.
    enum : int { sol, surface, vega, nulspace, region_total };
    // Race numbers, used directly as row and column of race_relations.
    enum : uint8_t { friendly = 1, hostile = 2, neutral = 3 };

    void SetUp() override {
        std::vector<connect_region_desc> list(region_total);
        list[sol].names = {"Sol", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[surface].parent = sol;
        list[vega].names = {"Vega", "", "", "", ""};
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        // The location ids run on from this base: 1000, 1001, 1002.
        list[sol].location_base = 1000;
        list[sol].locations = {{.id = 1000, .kind = 1, .links = {surface}, .name = "Planet"},
                               {.id = 1001, .kind = 4, .links = {vega}, .name = "Jump"},
                               {.id = 1002, .kind = 5, .links = {vega}, .name = "Gate"}};
        // The descriptions are turned into file bytes and read back, so the regions come from the
        // real reader. A failed ASSERT leaves SetUp at once and the test body is skipped, but
        // TearDown still runs.
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        static const char* names[class_total] = {"FIGHTER", "CARRIER", "TANK",   "TROOPER", "BUOY",
                                                 "FREIGHTER", "MISSILE", "MINE", "BLANK"};
        static const int16_t types[class_total] = {22, 24, 14, 5, 2, 2, 0, 10, 0};
        // The radar's class flags, and the classes' own (0x4000 weapons).
        static const int32_t radar_flags[class_total] = {0x1020, 0x1020, 0x410, 0x404, 0x0A,
                                                         0x1040, 0x1300, 0x1200, 0};
        static const uint32_t def_flags[class_total] = {0, 0, 0, 0, 0, 0, 0x4000, 0x4000, 0};
        objdef_table.assign(class_total, objdef{});
        // Cleared before the resize because resize alone would keep old entries. The table must
        // not grow afterwards: make and board form handles from the addresses of its elements.
        class_table.clear();
        class_table.resize(class_total);
        object_class_list.clear();
        for (int i = 0; i < class_total; ++i) {
            objdef& def = objdef_table[size_t(i)];
            def.class_type = types[i];
            def.class_flags = def_flags[i];
            // Counts the terminating zero, so "TANK" copies 5 bytes.
            const size_t n = std::strlen(names[i]) + 1;
            class_table[size_t(i)].name = std::make_unique<char[]>(n);
            std::memcpy(class_table[size_t(i)].name.get(), names[i], n);
            object_class_list.push_back({std::string(names[i]) + ".3D", names[i], radar_flags[i]});
        }
        objdef_count = class_total;
        alliance_init();
        // Has to follow alliance_init, as these values replace the tables' contents. Toward race
        // 1, race 1 ends at 200, race 2 at 0 and race 3 at the general 100.
        for (auto& row : caste_relations)
            for (uint8_t& v : row) v = 1;
        for (auto& row : race_relations)
            for (uint8_t& v : row) v = 100;
        for (int r = 0; r < alliance_races; ++r) race_relations[r][r] = 200;
        race_relations[hostile][friendly] = race_relations[friendly][hostile] = 0;

        program_mode_reset();
        multiplayer_program = false;
        dedicated_server = 0;
        world_import = {};
        dynamics_import = {};
        damage_import = {};
        hud_object_fields = {};
        the_player = nullptr;
        cheat = false;
        hotspot_test_mode = &cheat;
        // Set after the imports are cleared above, or the hook would be lost.
        dynamics_import.player_craft = [] { return the_player; };
        ASSERT_EQ(craft_records_static_build(), 0);
        ASSERT_EQ(waypoints_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // The groups must exist before the loop below can add statics to Sol's.
        for (int r = 0; r < region_total; ++r) load(r);
        object_group* g = group_from_handle(regions[sol].group);
        // Gives each of Sol's locations a plain object without the dynamic flag. Its class index
        // is the location's id, not one of the fixture's classes, and the handle kept in the
        // location is what location_object resolves.
        for (region_location& l : region_locations(regions[sol])) {
            auto* o = new object_core;
            o->flags = object_placed;
            o->region = region_handle(sol);
            o->life = life_active;
            o->class_index = l.id;
            l.static_object = head_handle(o);
            group_add_static(*g, o);
        }
        // A fixed seed makes the random sequence the same in every test.
        crt::srand(1);

        // The old device is kept first so that TearDown can put it back; rec dies with the fixture
        // object.
        saved_gfx = gfx;
        gfx = &rec;
        frame_ms = 100;
        blink = 0;
        scene_host_hooks = {};
        scene_host_hooks.frame_ms = &frame_ms;
        scene_host_hooks.blink_phase = &blink;
        frame2d_reset();
        g2d_kinds_reset();
        palette_load(0);
        camera_reset();
        g2d_projection.setIdentity();
        render_origin = {};
        hud_helpers_reset();
        hud_markers_reset();
        cockpit_calls_reset();
        g2d_set_clip(0, 0, 639, 479);
        hud_view_rect = {190, 110, 450, 325};
        view_mode = 1;
        tacops_region = nullptr;
        tacops_filter = 0;
        radar_install();
        contact_region = nullptr;
    }

    // Fonts are shut down while the recorder is still the device, regions are unloaded before the
    // group queue is drained, and the handle table is reset last, once the objects and records
    // that handles name are gone.
    void TearDown() override {
        radar_uninstall();
        g2d_fonts_shutdown();
        gfx = saved_gfx;
        scene_host_hooks = {};
        hotspot_test_mode = nullptr;
        hud_object_fields = {};
        view_mode = -1;
        tacops_region = nullptr;
        region_unload_all();
        // Each call handles one group; the loop runs until none is left to flush.
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        world_import = {};
        dynamics_import = {};
        damage_import = {};
        the_player = nullptr;
        connect_free();
        objdef_table.clear();
        object_class_list.clear();
        objdef_count = 0;
        class_table.clear();
        program_mode_reset();
        alliance_init();
        object_handles_reset();
    }

    // Marks a region as loaded by hand, with a new group named after it, such as "Sol.3DC". The
    // region's name must already have been read.
    static void load(int index) {
        object_group* g = group_create(std::string(regions[index].name()) + ".3DC");
        group_link(g);
        regions[index].group = g->handle;
        regions[index].loaded = 1;
        loaded_regions_append(&regions[index]);
    }

    // An active, identified object of the class, listed in the region.
    static dynamic* make(int class_index, vec3d position = {0, 0, 1000}, uint8_t race = neutral, int where = sol) {
        // The object is filled in completely before add_dynamic lists it. The fixture keeps no
        // pointer to it; the region does.
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        d->owner_slot = -1;
        d->person_id = -1;
        d->race = race;
        d->class_index = int16_t(class_index);
        d->objdef = d->core_def = objdef_handle(class_index);
        d->class_entry = class_tree_handle(&class_table[size_t(class_index)]);
        d->life = life_active;
        d->condition = d->systems_condition = 100;
        d->identification = 0x7fffff;
        d->region = region_handle(where);
        d->set_position(position);
        regions[where].add_dynamic(d, nullptr);
        return d;
    }
    // The player in the craft record of `slot` at the origin facing +z
    // (axis 0 the nose): race 1, the default mask with the mode's bit.
    static craft_record& board(int slot, int class_index, int where = sol, int mode = 2) {
        // Uses the existing record in place, so nothing is allocated. A second call with another
        // slot changes the player but leaves the first craft listed in its region.
        craft_record& c = *craft_record_at(slot);
        c.flags = object_placed | object_is_dynamic;
        c.class_index = int16_t(class_index);
        c.objdef = c.core_def = objdef_handle(class_index);
        c.class_entry = class_tree_handle(&class_table[size_t(class_index)]);
        c.life = life_active;
        c.person_id = -1;
        c.race = friendly;
        c.condition = c.systems_condition = 100;
        c.identification = 0x7fffff;
        c.region = region_handle(where);
        c.slot_state = slot_in_space;
        c.radar_mode = uint8_t(mode);
        // The base mask has none of the three mode bits: mode 2 gives 0x73FD, mode 0 gives 0x6BFD,
        // and a mode above 2 sets all three for 0x7FFD.
        c.radar_mask = 0x63FD | (mode == 0 ? 0x800 : mode == 1 ? 0x400 : mode == 2 ? 0x1000 : 0x1C00);
        // With the nose along +z, the default position of make, (0, 0, 1000), lies straight ahead.
        c.transform.set_axis(0, 0, 0, 1);
        c.transform.set_axis(1, 1, 0, 0);
        c.transform.set_axis(2, 0, 1, 0);
        c.set_position({0, 0, 0});
        regions[where].add_dynamic(&c, nullptr);
        the_player = &c;
        return c;
    }
    // Counts in the order of SetUp's list: 0 is the planet, 1 the jump point, 2 the gate.
    static object_core* location_object(int n) {
        return static_cast<object_core*>(head_resolve(region_locations(regions[sol])[size_t(n)].static_object));
    }
    static object_core* target_of(const craft_record& c) {
        return static_cast<object_core*>(head_resolve(c.craft_target));
    }
    // Writes the handle directly, without going through the target operations.
    static void target(craft_record& c, object_core* o) { c.craft_target = head_handle(o); }
    // Keeps the buffer's order; a count of -1 gives an empty list.
    static std::vector<object_core*> listed() {
        std::vector<object_core*> out;
        for (int i = 0; i < contact_count; ++i) out.push_back(contact_buffer[i].object);
        return out;
    }
    static bool is_listed(const object_core* o) {
        for (int i = 0; i < contact_count; ++i)
            if (contact_buffer[i].object == o) return true;
        return false;
    }
    static void rebuild(int where = sol) {
        // Discards the count of an earlier build before the new one starts.
        contact_count = -1;
        radar_build_contacts(&regions[where]);
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
};

}  // namespace radartest
