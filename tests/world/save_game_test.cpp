// The save game over a small world built in code: the encodings, a whole
// world saved, flushed and read back (references across regions, craft
// records with their extras, scripts, texts, lists, events, waypoints and
// globals), the file's own edge cases, and damaged files: every corrupt
// count refused with its text, any cut refused cleanly, a damaged file kept
// aside and a failed write that keeps the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "ai/ai.h"
#include "tests/support/test_support.h"
#include "tests/world/world_fixture.h"
#include "world/losses.h"
#include "world/mission_objectives.h"
#include "world/region_records.h"
#include "world/routes.h"
#include "world/save_codec.h"
#include "world/save_game.h"
#include "world/script_targets.h"
#include "world/wings.h"

namespace {

#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using qvtest::WorldFixture;
using platform::handle32;

std::vector<uint8_t> bytes_of(const save_out& out) { return out.w.data(); }

TEST(SaveEncodings, StringsRefsAndVectorsTakeTheirSizes) {
    const std::string long_text(300, 'x');
    struct row {
        const char* name;
        const char* text;
        size_t bytes;
        std::string back;
    } rows[] = {
        {"null", nullptr, 1, ""},
        {"empty", "", 1, ""},
        {"three", "abc", 5, "abc"},
        {"cut at 255", long_text.c_str(), 257, std::string(255, 'x')},
    };
    for (const row& r : rows) {
        save_out out;
        out.string(r.text);
        EXPECT_EQ(out.w.data().size(), r.bytes) << r.name;
        save_in in(out.w.data());
        EXPECT_EQ(in.string(), r.back) << r.name;
        EXPECT_EQ(in.fault(), "") << r.name;
    }
    save_out out;
    out.object_ref({});
    out.region_ref({});
    out.anomaly_ref({});
    out.vec(vec3d{1.5, -2, 1e9});
    EXPECT_EQ(bytes_of(out).size(), 4u + 2 + 2 + 24);
    save_in in(out.w.data());
    handle32 h;
    in.object_ref(h);
    in.region_ref(h);
    in.anomaly_ref(h, nullptr);
    const vec3d v = in.vec();
    EXPECT_EQ(in.fault(), "");
    EXPECT_EQ(v.x, 1.5);
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.z, 1e9);
    EXPECT_EQ(in.pending_links(), 0u);

    // A string without its terminating zero, and one cut short.
    const uint8_t open[] = {3, 'a', 'b', 'c', 'd'};
    save_in bad(open);
    bad.string();
    EXPECT_EQ(bad.fault(), "Save file Corrupt, unterminated string");
    const uint8_t cut[] = {3, 'a'};
    save_in short_in(cut);
    short_in.string();
    EXPECT_EQ(short_in.fault(), "Save file Corrupt, file ends early");
}

class SaveGame : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Space gets two stations, whose static objects its group makes.
        std::vector<connect_region_desc> list(region_total);
        list[space].names = {"Sol", "", "", "", ""};
        list[space].locations.resize(2);
        for (int16_t i = 0; i < 2; ++i) {
            list[space].locations[size_t(i)].id = i;
            list[space].locations[size_t(i)].kind = 5;
        }
        list[other_space].names = {"Vega", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        ASSERT_EQ(connect_read(*connect_file_bytes(list), "connect.dat"), "");
        objdef_table[plain_class].turret_count = objdef_table[plain_class].tube_count = 0;
        objdef_table[plain_class].bay_count = 0;
        object_class_list.assign(class_total, {"NONE.3D", "", 0});
        const std::vector<class_desc> classes = {{"PLAIN", 500, int16_t(plain_class)},
                                                 {"MISSILE", 501, int16_t(missile_class)},
                                                 {"PROBE", 502, int16_t(probe_class)},
                                                 {"DRONE", 503, int16_t(drone_class)}};
        ASSERT_EQ(class_read(*class_file_bytes(classes), "objclass.dat"), "");
        make_gamer();
        gamer->race = 1;
        gamer->caste = 2;
        player = nullptr;
        dynamics_import.player_craft = [] { return player; };
        save_game_import = {};
        save_game_import.load_region = [](region* r) { load_region(int(r->index)); };
        save_game_import.set_player_craft = [](dynamic* d) { player = d; };
        save_globals = {};
        game_folder = dir.str();
    }
    void TearDown() override {
        flush();
        save_game_import = {};
        save_globals = {};
        dynamics_import = {};
        game_folder.clear();
        mission_objectives_free();
        script_flags.fill(0);
        class_free_all();
        object_class_list.clear();
        WorldFixture::TearDown();
    }

    static void load_region(int index) {
        object_group* g = group_create(std::string(regions[index].name()) + ".3DC");
        group_link(g);
        regions[index].group = g->handle;
        regions[index].loaded = 1;
        loaded_regions_append(&regions[index]);
        for (region_location& location : region_locations(regions[index])) {
            auto* member = new object_core;
            member->life = life_active;
            member->hit_points = 0xFF;
            group_add_static(*g, member);
            location.static_object = head_handle(member);
        }
    }
    static object_core* static_at(int index, int n) {
        return static_cast<object_core*>(head_resolve(region_locations(regions[index])[size_t(n)].static_object));
    }

    // The world as the restart leaves it before it reads a save game.
    static void flush() {
        region_unload_all();
        while (group_flush_one()) {
        }
        events_free_all(minute_event_queue);
        events_free_all(timed_event_queue);
        visitors_free_all();
        route_cache_free();
        waypoints_reset_all();
        for (int i = 0; i < craft_record_count; ++i) {
            craft_record* c = craft_record_at(i);
            c->release(false);
            c->next = {};
        }
    }

    static dynamic* add(int where, int16_t script_id) {
        dynamic* d = make(plain_class);
        d->script_id_main = script_id;
        regions[where].add_dynamic(d, nullptr);
        return d;
    }

    static dynamic* find(int where, int16_t script_id) {
        for (dynamic* d = dynamic_resolve(regions[where].objects); d; d = dynamic_resolve(d->next))
            if (d->script_id_main == script_id) return d;
        return nullptr;
    }

    static void set_text(handle32& h, const char* text) {
        h = block_alloc(std::strlen(text) + 1, "test", 0);
        std::memcpy(block_bytes(h).data(), text, std::strlen(text));
    }
    static std::string text(handle32 h) {
        auto b = block_bytes(h);
        return b.empty() ? "<null>" : std::string(reinterpret_cast<const char*>(b.data()));
    }

    // Two regions loaded with objects that name each other, a craft record,
    // an anomaly, a TI tag, surface lists, a route, events, waypoints and
    // the globals.
    void build_world() {
        load_region(space);
        load_region(other_space);
        dynamic* a = add(space, 11);
        dynamic* b = add(other_space, 22);
        a->target = head_handle(b);
        b->leader = head_handle(a);
        a->position = {100, 200, 300};
        a->velocity = {1, 2, 3};
        a->shield_max = 500;
        a->shield = 400;
        a->life = life_active;
        a->tracked_count = 2;
        a->tracked = block_alloc(8, "test", 0);
        reinterpret_cast<handle32*>(block_bytes(a->tracked).data())[1] = head_handle(b);
        a->add_relation(b, true);
        set_text(a->custom_name, "Bright Star");
        const uint8_t script[] = {1, 2, 3, 4, 5};
        a->script = block_alloc(sizeof script + 1, "test", 0);
        std::memcpy(block_bytes(a->script).data(), script, sizeof script);
        block_bytes(a->script)[sizeof script] = 0xDD;
        a->script_length = sizeof script;
        a->nav_cursor = 3;  // offset 2
        a->attached = block_alloc(sizeof(attachment_node), "test", 0);
        reinterpret_cast<attachment_node*>(block_bytes(a->attached).data())->object = head_handle(b);
        reinterpret_cast<attachment_node*>(block_bytes(a->attached).data())->offset = {0, 0, 5};
        a->patrol_object_count = 1;
        a->patrol_objects = block_alloc(4, "test", 0);
        reinterpret_cast<handle32*>(block_bytes(a->patrol_objects).data())[0] = head_handle(b);
        a->nav_region = region_handle(other_space);
        a->cloak_state = 2;  // on: comes back as re-engage

        craft_record* c = craft_record_at(3);
        c->flags = object_placed | object_is_dynamic;
        c->class_index = plain_class;
        c->objdef = c->core_def = objdef_handle(plain_class);
        c->life = life_active;
        c->fuel = 1234;
        c->planet_location = location_handle(regions[space], 1);
        static_at(space, 1)->life = life_vanished;
        static_at(space, 1)->hit_points = 9;
        c->craft_target = head_handle(a);
        c->targets()[0].target = head_handle(b);
        c->targets()[0].seeker_a = 77;
        regions[space].add_dynamic(c, nullptr);
        player = c;

        handle32 anomaly = block_alloc(sizeof(hyperspace_anomaly), "test", 0);
        auto* an = reinterpret_cast<hyperspace_anomaly*>(block_bytes(anomaly).data());
        an->step = 2;
        an->duration = 9000;
        regions[space].anomalies = anomaly;
        a->transit = anomaly;

        auto* tag = new ti_tag(5, 6, b, 0);
        regions[other_space].add_ti_tag(tag);
        regions[other_space].add_ti_tag(new ti_tag(7, 8, nullptr, ti_tag_unsaved));

        for (int i = 0; i < 2; ++i) {
            handle32 h = block_alloc(sizeof(surface_crater), "test", 0);
            auto* cr = reinterpret_cast<surface_crater*>(block_bytes(h).data());
            cr->x = i;
            cr->radius = 10.0f + float(i);
            cr->next = regions[space].craters;
            regions[space].craters = h;
        }
        regions[space].flags = 0x41;
        regions[space].region_value = -7;
        auto* route = new region_route;
        route->hops[31][2] = 9;
        route->references = 2;
        route->next = route_cache;
        route_cache = route;

        event_post(event_one_off, nullptr, 50, minute_event_queue, 0, 33, 0);
        waypoints_set_current(3, 0);
        waypoint_set_table[3].kinds[0] = waypoint_object;
        waypoint_set_table[3].objects[0] = head_handle(b);
        waypoint_set_table[3].orders[0] = order_proceed;
        waypoint_set_table[3].kinds[1] = waypoint_point;
        waypoint_set_table[3].points[1] = {1, 2, 1524};
        waypoint_set_table[3].regions[1] = region_handle(space);

        save_globals.view_target = head_handle(b);
        save_globals.priority_targets[19] = head_handle(a);
        save_globals.recently_observed[0] = head_handle(b);
        save_globals.recently_ordered[9] = head_handle(a);
        save_globals.portraits[4] = "ADMIRAL";
        save_globals.com_delay = 5;
        save_globals.tacops_filter = 0x55;
        station_capture_count = 3;
        ag_enabled = 1;
        script_flags[7] = 0x80000001u;
        race_relations[2][3] = 201;
    }

    qvtest::TempDir dir;
    static inline dynamic* player = nullptr;
};

class SaveLayouts : public SaveGame, public testing::WithParamInterface<record_layout> {
protected:
    void TearDown() override {
        object_record_layout = record_layout::multiplayer;
        SaveGame::TearDown();
    }
};

TEST_P(SaveLayouts, TheWorldComesBackFromItsSave) {
    object_record_layout = GetParam();
    build_world();
    const std::vector<uint8_t> image = save_image();
    flush();
    ag_enabled = 0;
    station_capture_count = 0;
    save_globals = {};
    script_flags.fill(0);
    race_relations[2][3] = 0;
    player = nullptr;

    ASSERT_EQ(save_read(image), "");
    dynamic* a = find(space, 11);
    dynamic* b = find(other_space, 22);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(dynamic_resolve(a->target), b);  // across regions, both ways
    EXPECT_EQ(dynamic_resolve(b->leader), a);
    EXPECT_EQ(V(a->position.y), 200);
    EXPECT_EQ(V(a->velocity.z), 3);
    EXPECT_EQ(V(a->shield), 400);
    EXPECT_EQ(V(a->tracked_count), 2);
    EXPECT_EQ(reinterpret_cast<handle32*>(block_bytes(a->tracked).data())[1], head_handle(b));
    ASSERT_TRUE(a->find_relation(b));
    EXPECT_EQ(text(a->custom_name), "Bright Star");
    EXPECT_EQ(text(a->text_1), "<null>");
    EXPECT_EQ(V(a->script_length), 5);
    EXPECT_EQ(block_bytes(a->script)[5], 0xDD);
    EXPECT_EQ(V(a->nav_cursor), 3u);
    EXPECT_EQ(V(a->handler_start), 0u);
    EXPECT_EQ(reinterpret_cast<attachment_node*>(block_bytes(a->attached).data())->object, head_handle(b));
    EXPECT_EQ(reinterpret_cast<handle32*>(block_bytes(a->patrol_objects).data())[0], head_handle(b));
    EXPECT_EQ(region_from_handle(a->nav_region), &regions[other_space]);
    EXPECT_EQ(V(a->cloak_state), 4);
    // The anomaly stepped on, and the object is in it again.
    ASSERT_TRUE(a->transit);
    EXPECT_EQ(V(reinterpret_cast<hyperspace_anomaly*>(block_bytes(a->transit).data())->step), 3);
    EXPECT_EQ(V(reinterpret_cast<hyperspace_anomaly*>(block_bytes(a->transit).data())->duration), 9000);

    craft_record* c = craft_record_at(3);
    EXPECT_EQ(find(space, 0), c);
    EXPECT_EQ(V(c->fuel), 1234);
    EXPECT_EQ(c->planet_location, location_handle(regions[space], 1));
    EXPECT_EQ(static_at(space, 0)->life, life_active);  // statics changed since loading come back
    EXPECT_EQ(static_at(space, 1)->life, life_vanished);
    EXPECT_EQ(static_at(space, 1)->hit_points, 9);
    EXPECT_EQ(dynamic_resolve(c->craft_target), a);
    EXPECT_EQ(c->targets()[0].target, head_handle(b));
    EXPECT_EQ(V(c->targets()[0].seeker_a), 77);
    EXPECT_EQ(player, c);

    // The TI tag links its object; the unsaved one is gone.
    ti_tag* tag = ti_tag_from_handle(regions[other_space].ti_tags);
    ASSERT_TRUE(tag);
    EXPECT_FALSE(tag->next);
    EXPECT_EQ(tag->key_1, 5);
    EXPECT_EQ(b->keyed_record, tag->handle);

    // Lists the file gives back reversed.
    auto* first = reinterpret_cast<surface_crater*>(block_bytes(regions[space].craters).data());
    EXPECT_EQ(V(first->radius), 10.0f);
    EXPECT_EQ(V(regions[space].flags), 0x41);
    EXPECT_EQ(V(regions[space].region_value), -7);
    EXPECT_EQ(V(regions[space].loaded), 1);
    EXPECT_EQ(V(regions[surface].loaded), 0);  // without group: left unloaded
    ASSERT_NE(route_cache, nullptr);
    EXPECT_EQ(route_cache->next, nullptr);
    EXPECT_EQ(V(route_cache->hops[31][2]), 9);
    EXPECT_EQ(V(route_cache->references), 2);

    EXPECT_TRUE(event_id_pending(minute_event_queue, 33));
    EXPECT_EQ(waypoint_set_table[3].objects[0], head_handle(b));
    EXPECT_EQ(region_from_handle(waypoint_set_table[3].regions[1]), &regions[space]);
    EXPECT_EQ(V(waypoint_set_table[3].points[1].y), 2);

    EXPECT_EQ(save_globals.view_target, head_handle(b));
    EXPECT_EQ(save_globals.priority_targets[19], head_handle(a));
    EXPECT_EQ(save_globals.recently_observed[0], head_handle(b));
    EXPECT_EQ(save_globals.recently_ordered[9], head_handle(a));
    EXPECT_EQ(save_globals.portraits[0], "ADMIRAL");  // names come back in slots 0..n-1
    EXPECT_EQ(save_globals.com_delay, 5);
    EXPECT_EQ(save_globals.tacops_filter, 0x55);
    EXPECT_EQ(station_capture_count, 3);
    EXPECT_EQ(ag_enabled, 1);
    EXPECT_EQ(script_flags[7], 0x80000001u);
    EXPECT_EQ(race_relations[2][3], 201);
    race_relations[2][3] = 0;

    // Saved again, the file is the same but for the reversed craters and
    // the portrait slot.
    save_globals.portraits[4] = "ADMIRAL";
    save_globals.portraits[0].clear();
    const std::vector<uint8_t> again = save_image();
    EXPECT_EQ(again.size(), image.size());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SaveLayouts,
                         testing::Values(record_layout::multiplayer, record_layout::single_player));

TEST_F(SaveGame, EdgeCasesOfTheFile) {
    load_region(space);
    dynamic* a = add(space, 11);
    a->target = head_handle(add(space, 12));
    save_globals.com_delay = 12;  // out of range: comes back as 2
    save_globals.com_icons = 0;
    save_globals.com_lines = 9;
    save_globals.tacops_display_flags = 7;
    std::vector<uint8_t> image = save_image();

    // A reference to an object that was not saved (a shot) comes back null.
    flush();
    load_region(space);
    a = add(space, 11);
    auto* shot = new object_core;
    shot->flags = object_placed | object_is_shot;
    regions[space].add_shot(shot);
    a->target = head_handle(shot);
    const std::vector<uint8_t> without = save_image();
    flush();
    ASSERT_EQ(save_read(without), "");
    EXPECT_FALSE(find(space, 11)->target);

    flush();
    ASSERT_EQ(save_read(image), "");
    EXPECT_EQ(save_globals.com_delay, 2);
    EXPECT_EQ(save_globals.com_icons, 8);
    EXPECT_EQ(save_globals.com_lines, 8);
    EXPECT_EQ(save_globals.tacops_display_flags, 7);

    // A file that ends after the portrait names keeps the tactical map's values.
    flush();
    save_globals.tacops_display_flags = 99;
    image.resize(image.size() - 8);
    ASSERT_EQ(save_read(image), "");
    EXPECT_EQ(save_globals.tacops_display_flags, 99);
}

TEST_F(SaveGame, StrayBytesBeforeAnEndMarkerAreSkipped) {
    load_region(space);
    dynamic* a = add(space, 11);
    a->dustoff_ms = 0x5A5A5A5A;  // row 82, then 24 zero bytes and the marker
    std::vector<uint8_t> image = save_image();
    const uint8_t mark[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    auto at = std::search(image.begin(), image.end(), mark, mark + 4) - image.begin();
    const size_t marker = size_t(at) + 8 + 24;
    ASSERT_EQ(image[marker], '$');
    image.insert(image.begin() + long(marker), {'x', 'y', 'z'});
    flush();
    start_log();
    ASSERT_EQ(save_read(image), "");
    EXPECT_NE(stop_log().find("Missing End Marker, attempting recovery"), std::string::npos);
    EXPECT_TRUE(find(space, 11));
}

TEST_F(SaveGame, AnAiPersonsItemsTravelAsPairsAndComeBackAsItsTable) {
    load_region(space);
    objdef_table[plain_class].class_type = 5;  // a person
    dynamic* p = add(space, 11);
    p->person_id = -1;
    cargo_scratch_clear();
    cargo_scratch[12] = 2;
    cargo_scratch[300] = 1;
    cargo_from_scratch(*p);
    const std::vector<uint8_t> image = save_image();
    flush();
    ASSERT_EQ(save_read(image), "");
    p = find(space, 11);
    ASSERT_TRUE(p);
    EXPECT_EQ(int(p->cargo_kinds), 2);
    cargo_scratch_clear();
    cargo_to_scratch(*p);
    EXPECT_EQ(cargo_scratch[12], 2);
    EXPECT_EQ(cargo_scratch[300], 1);
    objdef_table[plain_class].class_type = 0;
}

// Patches a saved world at a field found by its value.
class SaveCorrupt : public SaveGame {
protected:
    static size_t find_value(const std::vector<uint8_t>& image, int32_t value) {
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        auto it = std::search(image.begin(), image.end(), b, b + 4);
        EXPECT_NE(it, image.end());
        return size_t(it - image.begin());
    }
    static void put_i16(std::vector<uint8_t>& image, size_t at, int16_t v) { std::memcpy(&image[at], &v, 2); }
    static void put_i32(std::vector<uint8_t>& image, size_t at, int32_t v) { std::memcpy(&image[at], &v, 4); }
};

TEST_F(SaveCorrupt, EachCorruptCountIsRefusedWithItsText) {
    load_region(space);
    dynamic* a = add(space, 11);
    a->align_timer_ms = 0x11223344;        // row 14: row 16 follows 8 bytes on
    a->orbit_radius = 0x22334455;          // row 25
    a->refire_ms = 0x33445566;             // row 34: the bays follow the armour
    a->patrol_wait_ms = 0x44556677;        // row 68
    a->dustoff_ms = 0x55667788;            // row 82
    const std::vector<uint8_t> good = save_image();
    const std::string contents = "\n==== CONTENTS ====";
    const size_t block = size_t(std::search(good.begin(), good.end(), contents.begin() + 1, contents.end()) -
                                good.begin()) + contents.size();  // the first region's anomaly count
    const size_t align = find_value(good, 0x11223344);
    const size_t refire = find_value(good, 0x33445566);
    const size_t tracked = align - 4 - 24 - 6 * 4 - 1;  // back over rows 14, 13, 12 and the empty 11
    // Row 39 after rows 35-38 (no bays, tubes or turrets): 4 armour ints, then the bay count.
    const size_t missiles = refire + 4 * 5 + 2;
    const size_t wait = find_value(good, 0x44556677);
    // Back from row 68 over the empty lists of rows 60-67.
    const size_t pz = wait - 16, pr = wait - 12, pp = wait - 8, pa = wait - 4;
    const size_t dustoff = find_value(good, 0x55667788);

    struct row {
        const char* name;
        size_t at;
        int kind;  // 1 int16, 2 int32, 3 byte
        int32_t value;
        const char* fault;
    } rows[] = {
        {"anomaly count", block, 1, -1, "Save file Corrupt, invalid anomaly count"},
        {"TI tag count", block + 2, 1, -3, "Save file Corrupt, invalid TIO count"},
        {"object marker", block + 4, 3, 'X', "Save file Corrupt, missing object marker"},
        {"tracked count", tracked, 3, 200, "Save file Corrupt, invalid max_tracked count"},
        {"attached nodes", align + 8, 2, -1, "Save file Corrupt, invalid attached node count"},
        {"missile kinds", missiles, 1, -2, "Save file Corrupt, invalid n_missiles count"},
        {"patrol regions", pz, 1, -1, "Save file Corrupt, invalid PZ count"},
        {"patrol objects", pr, 1, -1, "Save file Corrupt, invalid PR count"},
        {"path points", pp, 1, -1, "Save file Corrupt, invalid PP count"},
        {"avoid points", pa, 1, -1, "Save file Corrupt, invalid PA count"},
        {"bay count", refire + 4 * 5, 1, 3, "Save file Corrupt, invalid bay count"},
        {"craft slot", block + 4, 3, 'C', "Save file Corrupt, invalid craft slot"},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> image = good;
        if (r.kind == 1) put_i16(image, r.at, int16_t(r.value));
        else if (r.kind == 2) put_i32(image, r.at, r.value);
        else image[r.at] = uint8_t(r.value);
        if (std::string(r.name) == "craft slot") {
            // A 'C' whose slot is out of range: the label after it, then -5.
            save_out tail;
            tail.label("\n==== CRAFT ====");
            tail.i16(-5);
            image.insert(image.begin() + long(r.at) + 1, tail.w.data().begin(), tail.w.data().end());
        }
        flush();
        EXPECT_EQ(save_read(image), r.fault) << r.name;
    }
    // An end marker that never comes.
    std::vector<uint8_t> image = good;
    image.resize(dustoff + 8 + 24);
    image.push_back('?');
    flush();
    EXPECT_EQ(save_read(image), "Save file Corrupt, invalid Dynamic end marker");
}

TEST_F(SaveCorrupt, ASaveCutShortAnywhereIsRefused) {
    build_world();
    const std::vector<uint8_t> good = save_image();
    const size_t globals_end = good.size() - 8;  // the last two globals are optional
    for (size_t cut = 0; cut < globals_end; cut += cut < 600 ? 1 : 37) {
        flush();
        const std::string fault = save_read(std::span(good.data(), cut));
        EXPECT_FALSE(fault.empty()) << cut;
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(SaveCorrupt, ADamagedFileIsKeptAsideAndEndsTheProgram) {
    load_region(space);
    add(space, 11);
    ASSERT_TRUE(save_game());
    const std::string path = player_save_game_path();
    std::string file = *platform::read_whole_file(path, 1 << 30);
    ASSERT_GT(file.size(), 100u);
    file.resize(file.size() / 2);
    ASSERT_TRUE(platform::write_file_atomic(path, file));
    ASSERT_TRUE(platform::write_file_atomic(path + ".bad", "older"));
    flush();
    EXPECT_EXIT(load_game(), ::testing::ExitedWithCode(1), "Save file Corrupt");
    // Kept beside the older damaged file, which stays as it was; the next
    // start finds no save game and builds a fresh world.
    EXPECT_EQ(platform::read_whole_file(path + ".bad2", 1 << 30).value_or(""), file);
    EXPECT_EQ(platform::read_whole_file(path + ".bad", 100).value_or(""), "older");
    EXPECT_FALSE(platform::file_exists(path));
    EXPECT_EQ(load_game(), 0);
}

TEST_F(SaveCorrupt, NoFileNoGamerOrAClientLoadNothing) {
    EXPECT_EQ(load_game(), 0);  // no file
    ASSERT_TRUE(platform::make_folder(dir.str() + "\\save"));
    ASSERT_TRUE(platform::write_file_atomic(player_save_game_path(), ""));
    EXPECT_EQ(load_game(), 0);  // empty
    load_region(space);
    ASSERT_TRUE(save_game());
    flush();
    network_client = 1;
    EXPECT_EQ(load_game(), 0);
    network_client = 0;
    GAMER_CLASS* g = gamer;
    gamer = nullptr;
    EXPECT_FALSE(save_game());
    EXPECT_EQ(load_game(), 0);
    gamer = g;
    gamer->instant_action = 1;
    EXPECT_FALSE(save_game());
    gamer->instant_action = 0;
    EXPECT_EQ(load_game(), 1);
    EXPECT_EQ(V(regions[space].loaded), 1);
}

TEST_F(SaveCorrupt, AFailedWriteKeepsTheOldFile) {
    load_region(space);
    ASSERT_TRUE(save_game());
    const std::string path = player_save_game_path();
    const std::string before = *platform::read_whole_file(path, 1 << 30);
    add(space, 11);
    // The folder cannot take the temporary file.
    const std::filesystem::path folder = dir.path() / "save";
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // (Root writes anyway: nothing to show then.)
    const bool root = std::ofstream(folder / "probe").good();
    if (!root) {
        EXPECT_FALSE(save_game());
        EXPECT_EQ(*platform::read_whole_file(path, 1 << 30), before);
    }
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

}  // namespace

namespace {

// A person's item manager in a saved world: what it carries, its rounds, the
// item in hand, its posture; a damaged block fails the load with its text.
class SaveItems : public SaveCorrupt {
protected:
    void SetUp() override {
        SaveCorrupt::SetUp();
        weapon_table.assign(37, weapon_entry{});
        for (int r = 0; r < 37; ++r) weapon_table[size_t(r)].item = 300 + r;
        weapon_entry& rifle = weapon_table[5];
        rifle.mode_count = 1;
        rifle.modes[0].ammo_item = 400;
        rifle.modes[0].rounds_per_item = 30;
        rifle.modes[0].max_rounds = 90;
        objdef_table[plain_class].class_type = 5;  // a person
        load_region(space);
        person = add(space, 11);
        person->person_id = -1;
        fp_init_inventory(*person, 0, 0, 0);
        zrItemMgr* m = item_manager_of(*person);
        ASSERT_TRUE(m);
        m->inventory[305] = 1;  // the rifle
        m->inventory[400] = 1;  // a magazine
        m->reserve[5][0] = 40;
        m->loaded[5][0] = 30;   // no reload on the draw
        ASSERT_TRUE(m->select_item(5));
        m->loaded[5][0] = 12;
        m->reserve[24][0] = 3;
        m->set_posture(1);
        m->set_movement(2);
        rounds = m->loaded[5][0] + m->reserve[5][0];
        ASSERT_GT(rounds, 12);
    }
    void TearDown() override {
        flush();
        objdef_table[plain_class].class_type = 0;
        weapon_table.clear();
        SaveCorrupt::TearDown();
    }
    dynamic* person = nullptr;
    int rounds = 0;  // loaded and in reserve
};

TEST_F(SaveItems, APersonsItemsRoundsAndPostureComeBack) {
    const std::vector<uint8_t> image = save_image();
    flush();
    ASSERT_EQ(save_read(image), "");
    dynamic* p = find(space, 11);
    ASSERT_TRUE(p);
    const zrItemMgr* m = item_manager_of(*p);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->held_item(), 5);
    EXPECT_EQ(m->loaded[5][0] + m->reserve[5][0], rounds);
    EXPECT_EQ(m->loaded[5][0], 30);
    EXPECT_EQ(m->reserve[24][0], 3);
    EXPECT_EQ(m->getPosture(), 1);
    EXPECT_EQ(m->getMotion(), 2);
    EXPECT_EQ(m->weapon_motion, 2) << "the draw goes on";
    EXPECT_EQ(fp_posture(*p), 1);
}

TEST_F(SaveItems, ADamagedItemBlockFailsTheLoadWithItsText) {
    std::vector<uint8_t> image = save_image();
    // The block's first entry: row 5, column 0, the rifle's rounds.
    const uint8_t entry[] = {5, 0, 0, 0, uint8_t(rounds), 0, 0, 0};
    auto at = std::search(image.begin(), image.end(), std::begin(entry), std::end(entry));
    ASSERT_NE(at, image.end());
    at[0] = 37;
    flush();
    EXPECT_EQ(save_read(image), "Save file Corrupt, item manager: reserve entry 37,0 out of range");
}

}  // namespace
