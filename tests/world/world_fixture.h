#pragma once
// A small world for the craft, waypoint and visitor tests: regions (two in
// space, one planet surface, nulspace), a handful of classes, the craft-record and
// waypoint tables as the static set-up builds them, start-up's set-up of the
// 67 records, a player object and a recorder of radio posts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/connect_writer.h"
#include "world/craft_records.h"
#include "world/group.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region.h"
#include "world/visitors.h"
#include "world/waypoints.h"
#include "tests/support/log_capture.h"

namespace qvtest {

inline int contact_rebuilds = 0;
inline std::vector<std::string> radio_posts;

class WorldFixture : public testing::Test {
protected:
    enum : int { plain_class, missile_class, probe_class, drone_class, class_total };
    enum : int { space, other_space, surface, nulspace, region_total };

    void SetUp() override {
        std::vector<connect_region_desc> list(region_total);
        list[space].names = {"Sol", "", "", "", ""};
        list[other_space].names = {"Vega", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        objdef_table.assign(class_total, objdef{});
        objdef_table[missile_class].class_type = 6;
        objdef_table[missile_class].class_flags = 0x4000;
        objdef_table[probe_class].class_type = 12;
        objdef_table[drone_class].class_type = 18;
        objdef_count = class_total;

        world_import = {};
        contact_rebuilds = 0;
        radio_posts.clear();
        world_import.contact_list_rebuild = [] { ++contact_rebuilds; };
        world_import.radio_message_post = [](int channel, const char* text, const char*, const char*, int ms,
                                             int colour, int) {
            radio_posts.push_back(std::to_string(channel) + ":" + text + ":" + std::to_string(ms) + ":" +
                                  std::to_string(colour));
        };
        ASSERT_EQ(craft_records_static_build(), 0);
        ASSERT_EQ(waypoints_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
    }

    void TearDown() override {
        visitors_free_all();
        region_unload_all();
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        if (gamer_bytes) {
            gamer = nullptr;
            gamer_bytes.reset();
        }
        world_import = {};
        last_launched = {};
        connect_free();
        objdef_table.clear();
        objdef_count = 0;
        if (program_log) stop_log();
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }

    // Loads a region: an empty group, listed among the loaded regions.
    void load(int index) {
        object_group* g = group_create(std::string(regions[index].name()) + ".3DC");
        group_link(g);
        regions[index].group = g->handle;
        regions[index].loaded = 1;
        loaded_regions_append(&regions[index]);
    }

    // A heap object of the world (not a craft record).
    static dynamic* make(int class_index) {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        d->owner_slot = -1;
        d->person_id = -1;
        d->class_index = int16_t(class_index);
        d->objdef = d->core_def = objdef_handle(class_index);
        d->life = life_active;
        return d;
    }

    // The player object as the file holds it: every byte zero (no crew, no
    // tables loaded), without running new game.
    GAMER_CLASS& make_gamer() {
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        return *gamer;
    }

    // Collects the debug log's lines in a temporary file.
    static void start_log() { qvtest::start_log(); }
    static std::string stop_log() { return qvtest::stop_log(); }

    std::unique_ptr<uint8_t[]> gamer_bytes;
};

}  // namespace qvtest
