// The world restart's pieces on a small world: placement beside a station
// for several choices, the fallbacks (a carrier, an arrival point) and the
// no-fallback flag, arrival points by location kind, probe slots after a
// reset, the start tables, what the world flush leaves, the launch from a
// station (engine condition, views, settling on a planet surface), the
// commander's start on foot and the renderer's fog after a restart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "render/render.h"
#include "tests/support/box_group.h"
#include "tests/support/demo_tables.h"
#include "tests/world/world_fixture.h"
#include "world/mission_objectives.h"
#include "world/restart.h"

namespace {

class Restart : public qvtest::WorldFixture {
protected:
    enum : int { station_class = class_total, carrier_class, craft_class, restart_class_total };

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
        list[space].locations[0].links = {surface};  // Sol III leads down to Sol surface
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
        objdef_table[craft_class].max_speed = 300;
        objdef_table[craft_class].bottom_distance = 2.5f;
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

    craft_record& player(int slot, int where = space) {
        craft_record& rec = craft_records[slot];
        rec.region = region_handle(where);
        rec.radius = 10;
        rec.class_index = int16_t(craft_class);
        rec.objdef = rec.core_def = objdef_handle(craft_class);
        regions[where].add_dynamic(&rec, nullptr);
        the_player = &rec;
        return rec;
    }

    // Counts the view hooks of a launch.
    void record_views() {
        view_modes.clear();
        external_views = 0;
        restart_import.set_view_mode = [](int mode) { view_modes.push_back(mode); };
        restart_import.select_external_view = [] { ++external_views; };
    }
    static inline std::vector<int> view_modes;
    static inline int external_views = 0;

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

    // The named station: beside it at choice 0, identified, the carrier at
    // 500 held at its class's top speed of 300.
    EXPECT_TRUE(restart_start_setup(&rec, &regions[space], false, 0));
    expect_vec(rec.position, 100200, 200, 0);
    EXPECT_FLOAT_EQ(rec.speed, 300.0f);
    const vec3d forward = rec.transform.axis(0);
    expect_vec(rec.velocity, forward.x * 300, forward.y * 300, forward.z * 300);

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
    EXPECT_FLOAT_EQ(rec.speed, 300.0f);
}

TEST_F(Restart, TheBodyDropsOnTheDeckBelowTheStationsStartWaypoint) {
    std::strcpy(gamer->dock_location, "Depot");
    dynamic* station = add(station_class, {100000, 0, 0}, 100, "Depot");
    // A deck whose top lies 20 below the station's centre (model y is world
    // z), and a start waypoint 50 above the centre facing world +x.
    station->group = qvtest::crash_box_group("DEPOT.3D", {-80, -40, -80}, {80, -20, 80})->handle;
    zrModel* instance = qvtest::crash_box_model({-80, -40, -80}, {80, -20, 80});
    instance->tags = new zrTag;
    instance->tags->kind = 13;
    instance->tags->points[0] = zrVector(0, 50, 0);
    instance->tags->points[1] = zrVector(0, 50, 10);
    station->model = model_handles().insert(instance);
    craft_record& rec = player(66);
    rec.kind_body = 1;
    ASSERT_TRUE(restart_start_setup(&rec, &regions[space], false, 0));
    expect_vec(rec.position, 100000, 0, -20 + 2.5);  // its model's bottom on the deck
    expect_vec(rec.transform.axis(0), 1, 0, 0);
    EXPECT_EQ(dynamic_resolve(rec.standing_on), station);
    EXPECT_EQ(rec.landed, 1);
    EXPECT_FLOAT_EQ(rec.speed, 0.0f);
    // Without a deck under the waypoint it stays at the waypoint, on nothing.
    remove_attached(*station, rec);
    rec.standing_on = rec.standing_on_2 = {};
    rec.landed = 0;
    station->group = qvtest::crash_box_group("RING.3D", {-80, -40, 60}, {80, -20, 80})->handle;
    ASSERT_TRUE(restart_start_setup(&rec, &regions[space], false, 0));
    expect_vec(rec.position, 100000, 0, 50);
    EXPECT_FALSE(rec.standing_on);
    model_handles().erase(station->model);
    station->model = {};
    delete instance;
}

TEST_F(Restart, StartSpeedsStayWithinTheClassTopSpeed) {
    std::strcpy(gamer->dock_location, "Depot");
    add(station_class, {100000, 0, 0}, 100, "Depot");
    craft_record& carrier = player(0);
    craft_record& fighter = craft_records[1];
    fighter.region = region_handle(space);
    fighter.objdef = fighter.core_def = objdef_handle(craft_class);
    struct row {
        const char* what;
        craft_record* craft;
        int top_speed;
        float speed;
    } rows[] = {
        {"carrier of a class without a top speed", &carrier, 0, 500},
        {"carrier of the demo's class", &carrier, 420, 420},
        {"carrier of a faster class", &carrier, 900, 500},
        {"fighter below its top speed", &fighter, 300, 20},
        {"fighter of a slower class", &fighter, 15, 15},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        objdef_table[craft_class].max_speed = r.top_speed;
        ASSERT_TRUE(restart_start_setup(r.craft, &regions[space], false, 0));
        EXPECT_FLOAT_EQ(r.craft->speed, r.speed);
        EXPECT_NEAR(vec3d_length(r.craft->velocity), r.speed, 1e-3);
    }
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
    last_launched = head_handle(&rec);
    restart_flush_world();
    EXPECT_FALSE(last_launched);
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

TEST_F(Restart, ALaunchScalesPowerAndTopSpeedByItsEngineAndEndsInTheExternalView) {
    add(station_class, {100000, 0, 0}, 100, "Depot");
    record_views();
    struct row {
        int slot, engine, view, group, index;
    } rows[] = {
        {0, 52, 0, 0, 0},                      // the carrier's ENGINE
        {1, 65 + 7, 6, 1, 0},                  // fighter 1's engine slot
        {5, 65 + 4 * 16 + 7, 6, 1, 4},         // fighter 5's
        {17, 321 + 4, 12, 2, 0},               // support craft 1's
        {33, 513 + 6, 18, 3, 0},               // ground vehicle 1's
        {66, -1, 24, 4, 0},                    // the body: no engine
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.slot);
        craft_record& rec = player(r.slot);
        EXPECT_EQ(restart_engine_component(rec), r.engine);
        // Every other component reads 0: a wrong one would stop the craft.
        if (r.engine >= 0) gamer->component(r.engine)->condition = 40;
        rec.power_store = 1000000;
        rec.cruise_speed = 999;
        std::strcpy(gamer->dock_location, "Depot");
        view_modes.clear();
        external_views = 0;
        launch_from_station(false, 0);
        EXPECT_EQ(int(rec.power_store), r.engine >= 0 ? 400000 : 1000000);
        EXPECT_FLOAT_EQ(float(rec.cruise_speed), r.engine >= 0 ? 120.0f : 999.0f);
        EXPECT_EQ(view_modes, std::vector<int>{r.view});
        EXPECT_EQ(external_views, 1);
        EXPECT_EQ(int(rec.launch_state), 1);
        EXPECT_EQ(int(gamer->craft_group), r.group);
        EXPECT_EQ(int(gamer->craft_index), r.index);
        EXPECT_EQ(gamer->dock_location[0], '\0');  // the start station is spent
        if (r.engine >= 0) gamer->component(r.engine)->condition = 0;
    }
    // A second launch starts again from the class's top speed.
    craft_record& carrier = craft_records[0];
    the_player = &carrier;
    gamer->component(52)->condition = 50;
    launch_from_station(false, 0);
    launch_from_station(false, 0);
    EXPECT_FLOAT_EQ(float(carrier.cruise_speed), 150.0f);
    // With the no-fallback flag and no station to start at, nothing happens.
    std::strcpy(gamer->dock_location, "Nowhere");
    carrier.power_store = 1000;
    external_views = 0;
    launch_from_station(true, 0);
    EXPECT_EQ(int(carrier.power_store), 1000);
    EXPECT_EQ(external_views, 0);
    EXPECT_STREQ(gamer->dock_location, "Nowhere");
}

// A new life starts under the autopilot of the restart; the launch beside
// the station gives the controls to the player (in space and on a surface),
// while a launch that cannot place the craft yet leaves them as they were.
TEST_F(Restart, ALaunchEndsTheStartsAutopilot) {
    add(station_class, {100000, 0, 0}, 100, "Depot");
    craft_record& rec = player(0);
    rec.order_bits = 0x07;
    rec.autopilot = 3;
    std::strcpy(gamer->dock_location, "Nowhere");
    EXPECT_FALSE(launch_from_station(true, 0));
    EXPECT_EQ(int(rec.order_bits), 0x07);
    std::strcpy(gamer->dock_location, "Depot");
    EXPECT_TRUE(launch_from_station(false, 0));
    EXPECT_EQ(int(rec.order_bits), 0x04);  // only the autopilot's bits
    EXPECT_EQ(int(rec.autopilot), 0);

    load(surface);
    craft_record& vehicle = player(33, surface);
    vehicle.order_bits = 0x03;
    std::strcpy(gamer->dock_location, "MFB");
    EXPECT_TRUE(launch_from_station(false, 0));
    EXPECT_EQ(int(vehicle.order_bits), 0);
    regions[surface].remove_dynamic(&vehicle, false);
}

TEST_F(Restart, ALaunchOnAPlanetSurfaceSettlesOnTheStructureOrTheGround) {
    load(surface);
    dynamic* deck = make(plain_class);
    deck->region = region_handle(surface);
    deck->radius = 400;
    // Its top at z 495 under the craft's start (model axes: -y, z, x).
    deck->group = qvtest::crash_box_group("DECK.3D", {-2500, -10, -1500}, {2500, 495, 1500})->handle;
    regions[surface].add_dynamic(deck, nullptr);
    deck->place_facing({0, 0, 0}, {1, 0, 0});
    static dynamic* structure = nullptr;
    static float ground = 0;
    static int updates = 0;
    struct row {
        const char* name;
        bool terrain;      // the terrain answers with a height
        float height;
        bool over_deck;    // the deck's collision model holds the craft
        double z;
        int landed;
        bool on_deck;
    } rows[] = {
        {"no terrain: where the start put it", false, 0, false, 500, 0, false},
        {"on the ground, its model's bottom on it", true, 120, false, 122.5, 1, false},
        {"below sea level: afloat", true, -30, false, 0, 0, false},
        {"over the deck: stands on it", true, 120, true, 500, 1, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        craft_record& rec = player(33, surface);
        std::strcpy(gamer->dock_location, "MFB");  // the start leaves the craft where it is
        rec.place_facing({1000, 2000, 500}, {2000, 2000, 500});
        rec.landed = 0;
        rec.ground_bits = 0;
        ground = r.height;
        structure = r.over_deck ? deck : nullptr;
        updates = 0;
        world_import.planet_surface_update = r.terrain ? +[](const region*, double, double) { ++updates; } : nullptr;
        world_import.planet_surface_height =
            r.terrain ? +[](const region*, double, double, float* h) { *h = ground; return true; } : nullptr;
        world_import.planet_object_at = [](const region*, double x, double y, double, const object_core* skip) {
            EXPECT_EQ(x, 1000);
            EXPECT_EQ(y, 2000);
            EXPECT_NE(skip, structure);
            return static_cast<object_core*>(structure);
        };
        launch_from_station(false, 0);
        EXPECT_EQ(updates, r.terrain ? 1 : 0);
        EXPECT_NEAR(rec.position.z, r.z, 1e-4);
        EXPECT_EQ(int(rec.landed), r.landed);
        EXPECT_EQ(dynamic_resolve(rec.standing_on) == deck, r.on_deck);
        EXPECT_EQ(rec.ground_bits & 1, r.terrain && !r.on_deck ? 1 : 0);
        if (rec.standing_on) {
            remove_attached(*deck, rec);
            rec.standing_on = rec.standing_on_2 = {};
        }
        regions[surface].remove_dynamic(&rec, false);
    }
}

TEST_F(Restart, TheRestartResetsTheFogAndStartsTheMinuteClock) {
    struct fog_gfx : GfxCon {
        void setFog(int mode, float start, float end, float density, int colour, bool force) override {
            calls.push_back({mode, start, end, density, colour, force});
        }
        struct call {
            int mode;
            float start, end, density;
            int colour;
            bool force;
        };
        std::vector<call> calls;
    } device;
    device.setFog(GFX_FOG_EXP, 10, 20, 0.5f, 0x123456, false);  // the last region's fog
    device.calls.clear();
    Gfx* const kept = gfx;
    gfx = &device;
    // A multiplayer client with a saved game: neither the scenario nor the
    // start of the player's craft runs here.
    static std::vector<std::array<int32_t, 3>> clocks;
    clocks.clear();
    restart_import.runs_game = [] { return false; };
    restart_import.load_game = [] { return 1; };
    restart_import.set_clocks = [](int32_t minutes, int32_t countdown, int32_t clock) {
        clocks.push_back({minutes, countdown, clock});
    };
    dynamics_import.network_client = [] { return true; };
    restart();
    dynamics_import.network_client = nullptr;
    gfx = kept;
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].mode, GFX_FOG_LINEAR);
    EXPECT_EQ(device.calls[0].start, 0.0f);
    EXPECT_EQ(device.calls[0].end, 0.0f);
    EXPECT_EQ(device.calls[0].density, 0.0f);
    EXPECT_EQ(device.calls[0].colour, 0);
    EXPECT_TRUE(device.calls[0].force);
    EXPECT_FALSE(device.loadingMode);
    // The first minute ends 30,000 ms of game time after the restart.
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks[0], (std::array<int32_t, 3>{0, 30000, 0}));
    EXPECT_EQ(clocks[1], (std::array<int32_t, 3>{game_date_to_minutes(4, 4, 3035, 21, 0), 30000, 0}));
}

// The commander's start on foot, over a new game's crew on the demo carrier.
class RestartOnFoot : public Restart {
protected:
    void SetUp() override {
        Restart::SetUp();
        if (HasFatalFailure()) return;
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        crt::srand(51);
        state->new_game(1);
        offsets.clear();
        restart_import.set_body_model_offset = [](const vec3d& offset) { offsets.push_back(offset); };
    }
    void TearDown() override {
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        state.reset();
        qvtest::demo_tables_reset();
        Restart::TearDown();
    }
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    static inline std::vector<vec3d> offsets;
};

TEST_F(RestartOnFoot, TheCommanderLeavesTheShipForThePlanetOrSpace) {
    struct row {
        int where;
        int location, site;
    } rows[] = {{surface, 107, 1000}, {space, 108, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.where);
        PERSON_CLASS* commander = gamer->person(0);
        ASSERT_NE(commander, nullptr);
        ASSERT_TRUE(gamer->move_person(commander, 3));
        commander->mission = 7;
        LOCATION* aboard = commander->get_location();
        craft_record& body = craft_records[66];
        restart_setup_player_craft(&body, &regions[r.where]);
        ASSERT_NE(commander->get_location(), nullptr);
        EXPECT_EQ(commander->get_location()->get_id(), r.location);
        EXPECT_EQ(int(commander->site), r.site);
        EXPECT_EQ(int(commander->duty), duty_code::away_at_site);
        EXPECT_EQ(int(commander->mission), 0);
        // He stands in one place only.
        for (int i = 0; i < aboard->persons().count(); ++i) EXPECT_NE(aboard->persons().item_at(i), commander);
    }
}

TEST_F(RestartOnFoot, TheBodyModelOffsetByThePlayersOwnModel) {
    struct row {
        const char* model;
        bool offset;
    } rows[] = {{"MARINE_SFORCE.3D", true}, {"officer_fcmdr.3d", true}, {"PILOT_FEMALE.3D", true},
                {"OFFICER_CE.3D", false}, {"", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.model);
        std::memset(gamer->self_model, 0, sizeof gamer->self_model);
        std::strcpy(gamer->self_model, r.model);
        offsets.clear();
        restart_setup_player_craft(&craft_records[66], &regions[space]);
        ASSERT_EQ(offsets.size(), r.offset ? 1u : 0u);
        if (r.offset) expect_vec(offsets[0], -0.1, 0, 0);
    }
}

}  // namespace
