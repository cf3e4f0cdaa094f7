// The world restart's pieces on a small world: placement beside a station
// for several choices, the fallbacks (a carrier, an arrival point) and the
// no-fallback flag, arrival points by location kind, probe slots after a
// reset, the start tables, and what the world flush leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/world/world_fixture.h"
#include "world/mission_objectives.h"
#include "world/restart.h"

namespace {

class Restart : public qvtest::WorldFixture {
protected:
    enum : int { station_class = class_total, carrier_class, restart_class_total };

    void SetUp() override {
        WorldFixture::SetUp();
        // Sol: a planet (kind 1) and a jump point (kind 4); Vega: nothing.
        std::vector<connect_region_desc> list(region_total);
        list[space].names = {"Sol", "", "", "", ""};
        list[space].locations.resize(2);
        list[space].location_base = 1000;
        list[space].locations[0].id = 1000;
        list[space].locations[1].id = 1001;
        list[space].locations[0].kind = 1;
        list[space].locations[0].name = "Sol III";
        list[space].locations[0].body_radius = 1;
        list[space].locations[1].kind = 4;
        list[space].locations[1].name = "Gate";
        const double gate[3] = {50000, 0, 0};
        std::memcpy(list[space].locations[1].position.data(), gate, sizeof gate);
        list[other_space].names = {"Vega", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        connect_free();
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        objdef_table.resize(restart_class_total);
        objdef_table[station_class].class_type = 26;
        objdef_table[carrier_class].class_type = 24;
        objdef_count = restart_class_total;
        restart_import = {};
        restart_import.player_craft = [] { return the_player; };
        make_gamer();
        load(space);
    }
    void TearDown() override {
        restart_import = {};
        the_player = nullptr;
        WorldFixture::TearDown();
    }

    // An object of the region at `at` with `radius`, named when `name` is given.
    dynamic* add(int class_index, vec3d at, float radius, const char* name = nullptr) {
        dynamic* d = make(class_index);
        d->region = region_handle(space);
        d->radius = radius;
        d->identification = 0x7FFFFFFF;
        if (name) {
            d->custom_name = block_alloc(std::strlen(name) + 1, "Test", __LINE__);
            std::memcpy(block_bytes(d->custom_name).data(), name, std::strlen(name) + 1);
        }
        regions[space].add_dynamic(d, nullptr);
        d->place_facing(at, vec3d_add(at, vec3d{1, 0, 0}));
        return d;
    }

    craft_record& player(int slot) {
        craft_record& rec = craft_records[slot];
        rec.region = region_handle(space);
        rec.radius = 10;
        regions[space].add_dynamic(&rec, nullptr);
        the_player = &rec;
        return rec;
    }

    static inline dynamic* the_player = nullptr;
};

void expect_vec(const vec3d& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.z, z, 1e-3);
}

TEST_F(Restart, BesideAStationByChoice) {
    dynamic* station = add(station_class, {100000, 0, 0}, 100);
    struct row {
        int choice;
        vec3d position, facing;
    } rows[] = {
        // k = 16: no offset along D; D = (1, 0, 0), A = D x 200, L = (0, 1, 0) x 200.
        {0, {100200, 200, 0}, {100400, 400, 0}},
        // k = 17: 3,000 further along D and 750 higher.
        {1, {103200, 200, 750}, {103400, 400, 750}},
        // k = 0: no offset along D and 12,000 lower.
        {16, {100200, 200, -12000}, {100400, 400, -12000}},
        // k = 15: 7 x 3,000 along D, 750 lower.
        {31, {121200, 200, -750}, {121400, 400, -750}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.choice);
        vec3d p, f;
        restart_beside_station(*station, r.choice, p, f);
        expect_vec(p, r.position.x, r.position.y, r.position.z);
        expect_vec(f, r.facing.x, r.facing.y, r.facing.z);
    }
    // A station circling another object: D points from that object to it.
    dynamic* centre = add(plain_class, {100000, -1000, 0}, 5);
    station->orbit_centre = head_handle(centre);
    vec3d p, f;
    restart_beside_station(*station, 0, p, f);
    expect_vec(p, 100000 - 200, 200, 0);
}

TEST_F(Restart, StartSetupTakesTheStationThenTheCarrierThenAnArrivalPoint) {
    std::strcpy(gamer->dock_location, "Depot");
    add(station_class, {100000, 0, 0}, 100, "Depot");
    dynamic* carrier = add(carrier_class, {0, 300000, 0}, 100);
    craft_record& rec = player(0);

    // The named station: beside it at choice 0, identified, the carrier at 500.
    EXPECT_TRUE(restart_start_setup(&rec, &regions[space], false, 0));
    expect_vec(rec.position, 100200, 200, 0);
    EXPECT_FLOAT_EQ(rec.speed, 500.0f);
    const vec3d forward = rec.transform.axis(0);
    expect_vec(rec.velocity, forward.x * 500, forward.y * 500, forward.z * 500);

    // A fighter record gets 20.
    craft_record& fighter = craft_records[1];
    fighter.region = region_handle(space);
    EXPECT_TRUE(restart_start_setup(&fighter, &regions[space], false, 1));
    expect_vec(fighter.position, 103200, 200, 750);
    EXPECT_FLOAT_EQ(fighter.speed, 20.0f);

    // No station of that name: the region's first carrier.
    std::strcpy(gamer->dock_location, "Nowhere");
    EXPECT_TRUE(restart_start_setup(&rec, &regions[space], false, 0));
    expect_vec(rec.position, 0 - 200, 300000 + 200, 0);
    // The no-fallback flag takes neither fallback and leaves the craft where it is.
    EXPECT_FALSE(restart_start_setup(&rec, &regions[space], true, 0));
    expect_vec(rec.position, -200, 300200, 0);

    // Without a carrier: an arrival point of the region.
    regions[space].remove_dynamic(carrier, true);
    delete carrier;
    EXPECT_TRUE(restart_start_setup(&rec, &regions[space], false, 0));
    const double distance = std::hypot(rec.position.x, rec.position.y, rec.position.z);
    EXPECT_GT(distance, 15000.0);
    EXPECT_FLOAT_EQ(rec.speed, 500.0f);
}

TEST_F(Restart, ArrivalPointsByLocationKind) {
    dynamic* craft = add(plain_class, {0, 0, 0}, 10);
    struct row {
        int index;
        double low, high;  // the distance along the location's first axis
        vec3d location;
    } rows[] = {{0, 400000 + 10, 600000 + 10, {0, 0, 0}}, {1, 15000 + 10, 30000 + 10, {50000, 0, 0}}};
    for (const row& r : rows) {
        for (int draw = 0; draw < 20; ++draw) {
            SCOPED_TRACE(r.index);
            vec3d at, look;
            region_arrival_point(craft, &regions[space], r.index, at, look);
            const vec3d offset = vec3d_sub(at, r.location);
            EXPECT_GE(offset.x, r.low);
            EXPECT_LT(offset.x, r.high);
            EXPECT_GE(offset.y, 0);
            EXPECT_LE(offset.y, offset.x / 2);
            // Facing away from the location.
            expect_vec(vec3d_sub(look, at), offset.x, offset.y, offset.z);
        }
    }
    // An index outside the locations draws one of them.
    vec3d at, look;
    region_arrival_point(craft, &regions[space], 7, at, look);
    EXPECT_TRUE(at.x >= 15000 + 50000 || at.x >= 400000);
    // A region without locations.
    region_arrival_point(craft, &regions[other_space], 0, at, look);
    expect_vec(at, 0, 0, 0);
    expect_vec(look, 10000000, 0, 0);
}

TEST_F(Restart, ProbeSlotsAfterAReset) {
    craft_record& carrier = craft_records[0];
    gamer->pod_items[0] = 196;
    gamer->pod_items[1] = 9999;
    gamer->pod_items[2] = 197;
    gamer->pod_states[2] = 10;  // its probe is out: the slot stays
    for (int i = 3; i < 10; ++i) gamer->pod_items[i] = 198;
    carrier.probes[2].state = 2;
    carrier.probes[2].item = 197;
    carrier.probes[2].jumps = 3;
    // Without a player craft nothing changes.
    probe_slots_reset();
    EXPECT_EQ(int(carrier.probes[0].state), 0);
    player(0);
    probe_slots_reset();
    EXPECT_EQ(int(carrier.probes[0].state), 1);
    EXPECT_EQ(int(carrier.probes[0].item), 196);
    EXPECT_EQ(int(carrier.probes[1].state), 0);
    EXPECT_EQ(int(carrier.probes[1].item), 9999);
    EXPECT_EQ(int(carrier.probes[1].pod), 1);
    EXPECT_EQ(int(carrier.probes[2].state), 2);
    EXPECT_EQ(int(carrier.probes[2].jumps), 3);
    EXPECT_EQ(int(carrier.probes[9].state), 1);
    EXPECT_EQ(int(carrier.probes[9].item), 198);
    EXPECT_EQ(int(carrier.probes[9].pod), 9);
}

TEST_F(Restart, StartTables) {
    struct type_row {
        int type, record;
    } types[] = {{5, 66}, {9, 66}, {34, 66}, {37, 66}, {21, 0}, {23, 0}, {24, 0}, {19, 1}, {22, 1},
                 {20, 17}, {18, 33}, {28, 33}, {11, 65}, {26, 65}, {33, 65}, {6, -1}, {12, -1}, {31, -1},
                 {4, -1}, {38, -1}};
    for (const type_row& r : types) EXPECT_EQ(restart_record_for_class_type(r.type), r.record) << r.type;
    const int castes[] = {4, 7, 0, 1, 2, 3, 5, 6, 8, 9};
    for (int choice = 0; choice < 10; ++choice) EXPECT_EQ(restart_start_caste(choice), castes[choice]);
    EXPECT_EQ(restart_start_caste(22), 22);
    EXPECT_EQ(restart_start_caste(23), 0);
    EXPECT_EQ(restart_start_caste(-1), 0);
    // Slot groups and indexes.
    const int groups[][3] = {{0, 0, 0}, {1, 1, 0}, {16, 1, 15}, {17, 2, 0}, {33, 3, 0}, {48, 3, 15}, {66, 4, 17}};
    for (const auto& g : groups) {
        EXPECT_EQ(restart_slot_group(g[0]), g[1]) << g[0];
        EXPECT_EQ(restart_slot_index(g[0]), g[2]) << g[0];
    }
}

TEST_F(Restart, TheFlushLeavesOnlyThePermanentRecords) {
    load(other_space);
    add(station_class, {1, 2, 3}, 100, "Depot");
    add(plain_class, {4, 5, 6}, 1);
    craft_record& rec = player(0);
    rec.missile_stock = block_alloc(40, "Test", __LINE__);
    event_post(event_one_off, nullptr, 30, minute_event_queue, 0, 300, 0);
    event_post(event_one_off, nullptr, 3000, timed_event_queue, 0, 301, 0);
    mission_objectives_set({mission_objective{}});
    restart_flush_world();
    EXPECT_FALSE(region_from_handle(loaded_regions));
    for (int i = 0; i < region_count; ++i) {
        EXPECT_EQ(int(regions[i].loaded), 0);
        EXPECT_FALSE(regions[i].group);
        EXPECT_FALSE(regions[i].objects);
    }
    EXPECT_EQ(group_list_oldest, nullptr);
    EXPECT_EQ(minute_event_queue, nullptr);
    EXPECT_EQ(timed_event_queue, nullptr);
    EXPECT_TRUE(mission_objectives.objectives.empty());
    EXPECT_FALSE(rec.region);
    // The craft records keep their head handles and target-slot arrays.
    EXPECT_EQ(head_count(), size_t(craft_record_count));
    EXPECT_EQ(block_count(), size_t(craft_record_count));
}

}  // namespace
