// A shuttle on a planet surface sets down and takes back its ground vehicle
// and drone, sets its team down around it and loads its drone's cargo; the
// transporter beams the pad's people and stores down and the marked ones up;
// the eject command by craft and place; a craft found standing joins the
// fleet and gives back the one it replaced; whether the player is aboard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/support/demo_tables.h"
#include "tests/support/surface_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/craft_docking.h"
#include "world/craft_stores.h"
#include "world/restart.h"
#include "world/transporter.h"
#include "world/waypoints.h"
#include "world/world_services.h"

namespace {

class ShuttleOps : public qvtest::WorldFixture {
protected:
    enum : int {
        shuttle_class = class_total,
        vehicle_class,
        carrier_class,
        pod_class,
        fighter_class,
        person_class,
        shuttle_class_total
    };

    void SetUp() override {
        WorldFixture::SetUp();
        objdef_table.resize(shuttle_class_total);
        objdef_table[shuttle_class].class_type = 20;
        objdef_table[vehicle_class].class_type = 14;
        objdef_table[carrier_class].class_type = 24;
        objdef_table[pod_class].class_type = 4;
        objdef_table[fighter_class].class_type = 22;
        objdef_table[person_class].class_type = 5;
        objdef_count = shuttle_class_total;
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        crt::srand(7);
        state->new_game(0);
        update_craft_availability();
        restart_import = {};
        transit_import = {};
        transporter_import = {};
        transit_mode = 0;
        restart_import.player_craft = [] { return the_player; };
        restart_import.set_player_craft = [](dynamic* craft) { the_player = craft; };
        dynamics_import.player_craft = [] { return the_player; };
        qvtest::test_surface::install();
        load(space);
        load(surface);
        craft_record& carrier = craft_records[0];
        carrier.class_index = int16_t(carrier_class);
        carrier.objdef = carrier.core_def = objdef_handle(carrier_class);
        carrier.region = region_handle(space);
        carrier.radius = 100;
        carrier.life = life_active;
        carrier.flags = object_placed | object_is_dynamic;
        carrier.slot_state = slot_in_space;
        carrier.race = 3;
        regions[space].add_dynamic(&carrier, nullptr);
        carrier.place_facing(vec3d{5000, 0, 0}, vec3d{5000, 1000, 0});
        the_player = &carrier;
        // Classes by the asset names the launches look up, and by the
        // models the factory makes objects of.
        class_table.clear();
        class_table.reserve(16);
        name_class(sc_asset_name(0), shuttle_class);
        name_class(oc_asset_name(0), vehicle_class);
        name_class(fc_asset_name(0), fighter_class);
        class_table.emplace_back().object_type = int16_t(drone_class);
        class_table.emplace_back().object_type = int16_t(pod_class);
        class_table.emplace_back().object_type = int16_t(person_class);
        object_class_list.assign(size_t(shuttle_class_total), {});
        object_class_list[drone_class].name = drone_model_name;
        object_class_list[pod_class].name = "CARGO2.3D";
        std::memset(team_waypoint_map.data(), 255, team_waypoint_map.size());
    }
    void TearDown() override {
        restart_import = {};
        transit_import = {};
        transporter_import = {};
        dynamics_import.player_craft = nullptr;
        transit_mode = 0;
        object_class_list.clear();
        the_player = nullptr;
        class_table.clear();
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        WorldFixture::TearDown();
    }

    static void name_class(const char* asset_name, int type) {
        std::string name = asset_name ? asset_name : "";
        for (char& c : name) c = c == ' ' ? '_' : c;
        class_entry& entry = class_table.emplace_back();
        entry.name = std::make_unique<char[]>(name.size() + 1);
        std::strcpy(entry.name.get(), name.c_str());
        entry.object_type = int16_t(type);
    }
    // Person `id` gets a class of its own model (the factory finds classes
    // by model name).
    void person_model_class(int id) {
        const char* model = person_model_name(id);
        for (const object_class_entry& e : object_class_list)
            if (e.name == model) return;
        objdef_table.emplace_back().class_type = 5;
        objdef_count = int(objdef_table.size());
        object_class_list.resize(objdef_table.size());
        object_class_list.back().name = model;
        class_table.emplace_back().object_type = int16_t(objdef_table.size() - 1);
    }

    // Record `slot` out in region `at_region` at `at`, as a launch leaves it.
    static craft_record& put_out(int slot, int at_region, vec3d at, int class_index) {
        craft_record& c = craft_records[slot];
        c.class_index = int16_t(class_index);
        c.objdef = c.core_def = objdef_handle(class_index);
        c.radius = 10;
        c.life = life_active;
        c.flags = object_placed | object_is_dynamic;
        c.slot_state = slot_in_space;
        c.owner_slot = int16_t(slot);
        regions[at_region].add_dynamic(&c, nullptr);
        c.place_facing(at, vec3d{at.x + 1000, at.y, at.z});
        return c;
    }
    // Shuttle 1 (slot 17) landed on the pad of the surface.
    craft_record& landed_shuttle() {
        state->sc[0].status = craft_deployed;
        craft_record& s = put_out(17, surface, vec3d{0, 0, 10}, shuttle_class);
        s.landed = 1;
        return s;
    }
    static std::vector<dynamic*> objects_in(int r) {
        std::vector<dynamic*> out;
        for (dynamic* o = dynamic_resolve(regions[r].objects); o; o = dynamic_resolve(o->next))
            if (o->life == life_active) out.push_back(o);
        return out;
    }
    static dynamic* object_of_class(int r, int class_index) {
        for (dynamic* o : objects_in(r))
            if (o->class_index == class_index) return o;
        return nullptr;
    }
    static dynamic* person_object(int r, int id) {
        for (dynamic* o : objects_in(r))
            if (o->person_id == id && !craft_record_of(o)) return o;
        return nullptr;
    }
    static bool said(const std::string& text) {
        for (const std::string& p : qvtest::radio_posts)
            if (p.find(text) != std::string::npos) return true;
        return false;
    }
    // The first marines of the carrier of the SFORCE corps and of another one.
    int marine(bool sforce, int skip = 0) const {
        for (int id = 77; id < 117; ++id) {
            const PERSON_CLASS* p = state->person(id);
            if (p && p->is_alive() && is_sforce_marine_id(id) == sforce && skip-- == 0) return id;
        }
        return -1;
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    static inline dynamic* the_player = nullptr;
};

TEST_F(ShuttleOps, ALandedShuttleSetsDownItsVehicleDroneAndTeamAndTakesThemBack) {
    craft_record& shuttle = landed_shuttle();
    ASSERT_EQ(int(state->sc[0].oc), 0);
    ASSERT_EQ(int(state->sc[0].drone), 0);
    craft_record& vehicle = craft_records[33];

    deploy_oc(shuttle);
    ASSERT_EQ(int(vehicle.slot_state), slot_in_space) << testing::PrintToString(qvtest::radio_posts);
    EXPECT_EQ(vehicle.region, region_handle(surface));
    EXPECT_EQ(int(state->oc[0].status), craft_deployed);
    EXPECT_EQ(int(state->sc[0].oc), 99);
    // Beside the shuttle, standing on the pad.
    EXPECT_NEAR(vehicle.position.z, qvtest::test_surface::pad_height, 1.0);
    EXPECT_LT(vec3d_length(vec3d_sub(vehicle.position, shuttle.position)), 100.0);

    deploy_drone(shuttle);
    dynamic* drone = object_of_class(surface, drone_class);
    ASSERT_NE(drone, nullptr) << testing::PrintToString(qvtest::radio_posts);
    EXPECT_EQ(dynamic_resolve(craft_records[0].drones[0]), drone);
    EXPECT_EQ(int(state->drones[0].status), craft_deployed);
    EXPECT_EQ(int(state->sc[0].drone), 99);
    EXPECT_EQ(int(drone->state), 18);
    EXPECT_EQ(int(drone->order), 12);
    EXPECT_EQ(int(drone->landed), 1);
    EXPECT_NEAR(drone->position.z, qvtest::test_surface::pad_height, 1.0);
    EXPECT_TRUE(said("0:TRANSIT_DRONE_DEPLOY1 1 TRANSIT_DRONE_DEPLOY2 SC-1:1000:15"));

    // Its team: two marines go down on a grid; an SFORCE marine and the
    // commander stay aboard.
    const int a = marine(false), b = marine(false, 1), sforce = marine(true);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(sforce, 0);
    for (int id : {a, b, sforce}) person_model_class(id);
    for (int id : {0, a, sforce, b}) shuttle.add_passenger(id);
    transit_deploy_teams(4, shuttle);
    dynamic* first = person_object(surface, a);
    dynamic* second = person_object(surface, b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(person_object(surface, sforce), nullptr);
    EXPECT_TRUE(shuttle.has_passenger(sforce));
    EXPECT_TRUE(shuttle.has_passenger(0));
    EXPECT_FALSE(shuttle.has_passenger(a));
    EXPECT_EQ(int(team_waypoint_map[size_t(a)]), 4);
    EXPECT_EQ(int(state->person(a)->location_id), 107);
    EXPECT_EQ(int(state->person(a)->duty), duty_code::away_at_site);
    EXPECT_EQ(first->leader, platform::handle32{});
    EXPECT_EQ(second->leader, head_handle(first));
    // Entries 0 and 1 of a grid behind the shuttle (its nose along +x).
    const double spacing = double(int(3.0f * first->radius));
    EXPECT_NEAR(second->position.x - first->position.x, spacing, 0.01);
    EXPECT_NEAR(second->position.y, first->position.y, 0.01);
    EXPECT_NEAR(first->position.x, shuttle.position.x - 2.0 * shuttle.radius, 0.01);
    EXPECT_NEAR(first->position.z, qvtest::test_surface::pad_height, 1.0);

    // Both come back aboard; the records say so.
    qvtest::radio_posts.clear();
    retrieve_drone(shuttle, -1);
    EXPECT_NE(drone->life, life_active);
    EXPECT_FALSE(craft_records[0].drones[0]);
    EXPECT_EQ(int(state->sc[0].drone), 0);
    EXPECT_EQ(int(state->drones[0].status), craft_ready);
    EXPECT_TRUE(said("0:SC-1 TRANSIT_RETRIEVED_DRONE 1:1000:15"));
    retrieve_oc(shuttle, -1);
    EXPECT_EQ(int(vehicle.slot_state), slot_aboard);
    EXPECT_EQ(int(state->sc[0].oc), 0);
    EXPECT_EQ(int(state->oc[0].status), craft_ready);
    EXPECT_TRUE(said("0:SC-1 TRANSIT_RETRIEVED_ATV 1:1000:15"));
}

TEST_F(ShuttleOps, RefusedRequestsAreToldAndChangeNothing) {
    struct row {
        const char* name;
        std::function<void(craft_record&)> setup;
        std::function<void(craft_record&)> request;
        const char* said;
    };
    const auto deploy_drone_op = [](craft_record& s) { deploy_drone(s); };
    const auto deploy_oc_op = [](craft_record& s) { deploy_oc(s); };
    const auto retrieve_drone_op = [](craft_record& s) { retrieve_drone(s, -1); };
    const auto retrieve_oc_op = [](craft_record& s) { retrieve_oc(s, -1); };
    const auto none = [](craft_record&) {};
    const row rows[] = {
        {"drone in flight", [](craft_record& s) { s.landed = 0; }, deploy_drone_op, "0:CANNOT DEPLOY DURING FLIGHT:"},
        {"drone in space", [](craft_record& s) { s.region = region_handle(space); }, deploy_drone_op,
         "0:TRANSIT_DRONE_SPACE_DEPLOY:"},
        {"vehicle in space", [](craft_record& s) { s.region = region_handle(space); }, deploy_oc_op,
         "0:TRANSIT_ATV_SPACE_DEPLOY:"},
        {"no drone aboard", [this](craft_record&) { state->sc[0].drone = 99; }, deploy_drone_op,
         "0:TRANSIT_MISSING_DRONE SC-1:"},
        {"no vehicle aboard", [this](craft_record&) { state->sc[0].oc = 99; }, deploy_oc_op,
         "0:OV TRANSIT_NOT_ON_BOARD:"},
        {"drone destroyed", [this](craft_record&) { state->drones[0].status = 3; }, deploy_drone_op,
         "0:TRANSIT_DRONE 1 TRANSIT_DRONE_DESTROYED:"},
        {"drone offline", [this](craft_record&) { state->drones[0].status = 9; }, deploy_drone_op,
         "0:TRANSIT_DRONE 1 TRANSIT_DRONE_OFFLINE:"},
        {"drone whose launch fails", [](craft_record&) { object_class_list[drone_class].name = ""; },
         deploy_drone_op, "0:TRANSIT_DRONE 1 TRANSIT_DRONE_DEPLOYED:"},
        {"vehicle under repair", [this](craft_record&) { state->oc[0].status = 8; }, deploy_oc_op,
         "0:OV TRANSIT_LAUNCH_NOT_READY:"},
        {"drone dock conflict", none, retrieve_drone_op, "0:SC-1 TRANSIT_DRONE_DOCK_CONFLICT:"},
        {"vehicle dock conflict", none, retrieve_oc_op, "0:SC-1 TRANSIT_ATV_DOCK_CONFLICT:"},
        {"no drone out", [this](craft_record&) { state->sc[0].drone = 99; }, retrieve_drone_op,
         "0:TRANSIT_DRONE_DISTANT:"},
        {"no vehicle out", [this](craft_record&) { state->sc[0].oc = 99; }, retrieve_oc_op,
         "0:TRANSIT_ATV_DISTANT:"},
    };
    craft_record& shuttle = landed_shuttle();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        state->sc[0].drone = 0;
        state->sc[0].oc = 0;
        state->drones[0].status = craft_ready;
        state->oc[0].status = craft_ready;
        shuttle.landed = 1;
        shuttle.region = region_handle(surface);
        object_class_list[drone_class].name = drone_model_name;
        r.setup(shuttle);
        const std::vector<uint8_t> sc_before(reinterpret_cast<uint8_t*>(&state->sc[0]),
                                             reinterpret_cast<uint8_t*>(&state->sc[0]) + sizeof(sc_record));
        const int16_t drone_status = state->drones[0].status, oc_status = state->oc[0].status;
        const size_t objects = objects_in(surface).size();
        qvtest::radio_posts.clear();
        r.request(shuttle);
        ASSERT_EQ(qvtest::radio_posts.size(), 1u) << testing::PrintToString(qvtest::radio_posts);
        EXPECT_EQ(qvtest::radio_posts[0].rfind(r.said, 0), 0u) << qvtest::radio_posts[0];
        EXPECT_EQ(std::memcmp(sc_before.data(), &state->sc[0], sizeof(sc_record)), 0);
        EXPECT_EQ(int(state->drones[0].status), int(drone_status));
        EXPECT_EQ(int(state->oc[0].status), int(oc_status));
        EXPECT_EQ(objects_in(surface).size(), objects);
        EXPECT_EQ(int(craft_records[33].slot_state), slot_aboard);
    }
    shuttle.region = region_handle(surface);
}

TEST_F(ShuttleOps, AnyDroneMeansTheOneInTheShuttlesRegion) {
    craft_record& shuttle = landed_shuttle();
    state->sc[0].drone = 99;
    dynamic* far_drone = make(drone_class);
    dynamic* near_drone = make(drone_class);
    regions[other_space].add_dynamic(far_drone, nullptr);
    regions[surface].add_dynamic(near_drone, nullptr);
    for (int d : {0, 1}) {
        state->sc[d].drone = 99;
        state->drones[d].status = craft_deployed;
    }
    craft_records[0].drones[0] = head_handle(far_drone);
    craft_records[0].drones[1] = head_handle(near_drone);
    retrieve_drone(shuttle, -1);
    EXPECT_EQ(int(state->sc[0].drone), 1);
    EXPECT_EQ(int(state->drones[1].status), craft_ready);
    EXPECT_EQ(int(state->drones[0].status), craft_deployed);
    EXPECT_EQ(dynamic_resolve(craft_records[0].drones[0]), far_drone);
    EXPECT_NE(near_drone->life, life_active);
    // Asked for by number, the far one is out of reach.
    state->sc[0].drone = 99;
    qvtest::radio_posts.clear();
    retrieve_drone(shuttle, 0);
    EXPECT_TRUE(said("TRANSIT_DRONE_DISTANT"));
    EXPECT_EQ(int(state->drones[0].status), craft_deployed);
}

TEST_F(ShuttleOps, DroneCargoLoadsUnitByUnitUntilTheHoldIsFull) {
    craft_record& shuttle = landed_shuttle();
    constexpr int item = 83;
    const item_entry* row = item_row(item);
    ASSERT_NE(row, nullptr);
    const int unit = row->unit_size();
    ASSERT_GT(unit, 0);
    const int fits = state->sc_free_space(0) / unit;
    drone_record& drone = state->drones[0];
    drone.items[3] = item;
    drone.counts[3] = int16_t(fits + 3);
    drone.items[5] = 9999;  // an entry naming no item holds nothing to load
    drone.counts[5] = 2;
    EXPECT_TRUE(support_craft_has_drone_cargo(shuttle));
    const int16_t held = state->sc[0].cargo[item];
    support_craft_load_drone_cargo(shuttle);
    EXPECT_EQ(int(state->sc[0].cargo[item]), held + fits);
    EXPECT_EQ(int(drone.counts[3]), 3);
    EXPECT_TRUE(said("0:SC-1: DYN_AI_FULL:1000:15"));
    // With room made, the rest goes aboard.
    state->sc[0].cargo[item] = 0;
    drone.counts[5] = 0;
    qvtest::radio_posts.clear();
    support_craft_load_drone_cargo(shuttle);
    EXPECT_EQ(int(drone.counts[3]), 0);
    EXPECT_TRUE(said("0:SC-1: TRANSIT_DRONE_CARGO_LOADED:1000:15"));
    EXPECT_FALSE(support_craft_has_drone_cargo(shuttle));
    // Without a drone aboard: nothing, and nothing said.
    state->sc[0].drone = 99;
    qvtest::radio_posts.clear();
    support_craft_load_drone_cargo(shuttle);
    EXPECT_TRUE(qvtest::radio_posts.empty());
    EXPECT_FALSE(support_craft_has_drone_cargo(shuttle));
}

TEST_F(ShuttleOps, TheTransporterBeamsThePadDownAndTheMarkedUp) {
    const int a = marine(false), sforce = marine(true);
    ASSERT_GE(a, 0);
    ASSERT_GE(sforce, 0);
    for (int id : {a, sforce}) person_model_class(id);
    auto to_pad = [this](int id) {
        state->place_person(id, 5);
        state->person(id)->set_duty(duty_code::transporter);
    };
    // Into space only the SFORCE marines go; no stores moved, no pod.
    to_pad(a);
    to_pad(sforce);
    transit_beam_down(&regions[other_space], vec3d{0, 0, 50});
    EXPECT_NE(person_object(other_space, sforce), nullptr);
    EXPECT_EQ(person_object(other_space, a), nullptr);
    EXPECT_EQ(object_of_class(other_space, pod_class), nullptr);

    // To a planet surface: the marine goes, the SFORCE marine does not survive it.
    to_pad(a);
    to_pad(sforce);
    state->change_transporter_count(83, 5);
    ASSERT_EQ(int(state->get_transporter_count(83)), 5);
    const vec3d point{300, -200, 0};
    transit_beam_down(&regions[surface], point);
    ASSERT_FALSE(qvtest::radio_posts.empty());
    dynamic* down = person_object(surface, a);
    ASSERT_NE(down, nullptr) << testing::PrintToString(qvtest::radio_posts);
    EXPECT_FALSE(state->person(sforce)->is_alive());
    EXPECT_EQ(person_object(surface, sforce), nullptr);
    EXPECT_EQ(int(down->state), 13);  // beaming in
    EXPECT_EQ(int(down->owner_slot), -1);
    // Entry 1 of the grid from the point, on the ground.
    EXPECT_NEAR(down->position.x, point.x + double(int(3.0f * down->radius)), 0.01);
    EXPECT_NEAR(down->position.y, point.y, 0.01);
    EXPECT_NEAR(down->position.z, qvtest::test_surface::pad_height, 1.0);
    EXPECT_EQ(int(down->landed), 1);
    // The stores that went down wait in one pod at the point.
    dynamic* pod = object_of_class(surface, pod_class);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->item_count(83), 5);
    EXPECT_NEAR(pod->position.x, point.x, 0.01);
    EXPECT_EQ(int(state->get_transporter_count(83)), 0);

    // Up again: the marked marine goes; his object leaves with the effect.
    down->flags |= object_evacuate;
    transit_beam_up(&regions[surface]);
    EXPECT_EQ(int(state->person(a)->location_id), 5);
    EXPECT_EQ(int(down->state), 12);
}

// The commander on the pad goes down with the others as his body on foot:
// the player's object from then on, at rest on the grid's first entry (he
// is first on the pad), standing on the ground, beaming in; the marine
// after him on the next entry. The carrier stays behind in space, and a
// shown tactical map follows the body.
TEST_F(ShuttleOps, TheCommanderBeamedDownStandsOnTheGridAsHisBody) {
    const int a = marine(false);
    ASSERT_GE(a, 0);
    person_model_class(a);
    // His outfit on a surface: the asset named like his person model.
    std::strcpy(state->self_model, "Drayman shuttle");
    name_class("DRAYMAN", person_class);
    static dynamic* tracked = nullptr;
    tracked = nullptr;
    transporter_import.tacops_track_body = [](dynamic* body, uint32_t, uint32_t, float) { tracked = body; };
    for (int id : {0, a}) {
        state->place_person(id, 5);
        state->person(id)->set_duty(duty_code::transporter);
    }
    craft_record& carrier = craft_records[0];
    const vec3d point{300, -200, 0};
    transit_beam_down(&regions[surface], point);

    craft_record& body = craft_records[66];
    ASSERT_EQ(the_player, &body) << testing::PrintToString(qvtest::radio_posts);
    EXPECT_EQ(body.region, region_handle(surface));
    EXPECT_EQ(+body.person_id, 0);
    EXPECT_EQ(body.life, life_active);
    const double spacing = double(int(3.0f * body.radius));
    EXPECT_NEAR(body.position.x, point.x + spacing, 0.01);
    EXPECT_NEAR(body.position.y, point.y, 0.01);
    EXPECT_NEAR(body.position.z, qvtest::test_surface::pad_height, 1.0);
    EXPECT_EQ(int(body.landed), 1);
    EXPECT_EQ(int(body.state), 13);  // beaming in
    EXPECT_EQ(vec3d_length(body.velocity), 0.0);
    EXPECT_EQ(double(body.speed), 0.0);
    EXPECT_EQ(tracked, &body);
    EXPECT_EQ(int(state->person(0)->duty), int(duty_code::away_at_site));
    dynamic* down = person_object(surface, a);
    ASSERT_NE(down, nullptr);
    EXPECT_NEAR(down->position.x, point.x + 2 * double(int(3.0f * down->radius)), 0.01);
    EXPECT_NEAR(down->position.y, point.y, 0.01);
    // The carrier he left waits in space, still active.
    EXPECT_EQ(carrier.region, region_handle(space));
    EXPECT_EQ(carrier.life, life_active);
}

TEST_F(ShuttleOps, EjectBySortOfCraftAndPlace) {
    struct row {
        const char* name;
        int slot, at_region, class_index;
        bool landed, in_transition;
        bool applies;
        const char* cause;  // null: nothing destroyed
    };
    const row rows[] = {
        {"fighter in space", 1, space, fighter_class, false, false, true, "Player Eject"},
        {"shuttle in space", 17, space, shuttle_class, false, false, true, "Self Destruct"},
        {"vehicle in space", 33, space, vehicle_class, false, false, false, nullptr},
        {"during a transition", 1, space, fighter_class, false, true, false, nullptr},
        {"fighter on a surface", 1, surface, fighter_class, true, false, true, "Self Destruct"},
        {"vehicle flying over a surface", 33, surface, vehicle_class, false, false, true, "Self Destruct"},
        // The commander's own body: in space the command is lost with him.
        {"the body on foot in space", 66, space, person_class, false, false, true, "Self Destruct"},
        {"the body on foot on a surface", 66, surface, person_class, true, false, true, "Self Destruct"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        craft_record& craft = put_out(r.slot, r.at_region, vec3d{1000, 1000, 10}, r.class_index);
        craft.landed = uint8_t(r.landed);
        the_player = &craft;
        transit_mode = r.in_transition ? 3 : 0;
        state->status = 0;
        EXPECT_EQ(transit_player_eject(false), r.applies);
        EXPECT_EQ(craft.life, life_active);
        start_log();
        EXPECT_EQ(transit_player_eject(true), r.applies);
        const std::string log = stop_log();
        if (r.cause) {
            EXPECT_NE(craft.life, life_active);
            EXPECT_NE(log.find(std::string("destroyed by ") + r.cause), std::string::npos) << log;
        } else {
            EXPECT_EQ(craft.life, life_active);
        }
        // Self-destruct in space marks the command lost; on a surface the
        // body's death speaks for itself.
        if ((r.slot == 17 || r.slot == 66) && r.cause) {
            if (r.at_region == space) EXPECT_EQ(int(state->status), 4);
            else EXPECT_NE(int(state->status), 4);
        }
        regions[r.at_region].remove_dynamic(&craft, true);
        craft.life = life_active;
    }
    transit_mode = 0;
}

TEST_F(ShuttleOps, ALandedShuttleSetsItsCrewDownBeforeItSelfDestructs) {
    craft_record& shuttle = landed_shuttle();
    the_player = &shuttle;
    const int a = marine(false);
    ASSERT_GE(a, 0);
    person_model_class(a);
    state->place_person(a, 75);
    state->person(a)->set_duty(duty_code::shuttle_crew_first);
    ASSERT_EQ(state->find_sc_crew(0, 0), a);
    shuttle.add_passenger(200);  // whoever was listed before is forgotten
    std::strcpy(state->self_model, "Drayman shuttle");  // his outfit on a surface
    name_class("DRAYMAN", person_class);
    start_log();
    EXPECT_TRUE(transit_player_eject(true));
    const std::string log = stop_log();
    dynamic* crew = person_object(surface, a);
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(int(team_waypoint_map[size_t(a)]), 1);
    EXPECT_EQ(int(state->person(a)->location_id), 107);
    EXPECT_FALSE(shuttle.has_passenger(200));
    EXPECT_NE(shuttle.life, life_active);
    EXPECT_NE(log.find("destroyed by Self Destruct"), std::string::npos) << log;
    // The commander got out first, on foot beside it on the ground: the
    // player's object now, and the shuttle's loss is not his.
    craft_record& body = craft_records[66];
    ASSERT_EQ(the_player, &body);
    EXPECT_EQ(body.life, life_active);
    EXPECT_EQ(body.region, region_handle(surface));
    EXPECT_LT(std::hypot(body.position.x - shuttle.position.x, body.position.y - shuttle.position.y),
              4.0 * shuttle.radius);
    EXPECT_NEAR(body.position.z, qvtest::test_surface::pad_height, 1.0);
    EXPECT_EQ(transit_mode, 0);
}

TEST_F(ShuttleOps, FleetEligibilityByCareerAndClassType) {
    dynamic* craft = make(fighter_class);
    craft->class_entry = class_tree_handle(&class_table[2]);  // the fighters' asset name
    struct row {
        int career;
        std::vector<int> joins;
    };
    const row rows[] = {
        {0, {14, 18, 19, 20, 22, 28, 33}}, {1, {14, 18, 19, 20, 28, 33}}, {2, {14, 18, 20, 22, 28, 33}},
        {3, {14, 18, 19, 20, 28, 33}},     {8, {14, 18, 19, 20, 28, 33}}, {9, {20}},
        {10, {}},
    };
    for (const row& r : rows) {
        state->career = int16_t(r.career);
        for (int type : {11, 14, 18, 19, 20, 22, 24, 28, 33}) {
            objdef_table[fighter_class].class_type = int16_t(type);
            const bool joins = std::find(r.joins.begin(), r.joins.end(), type) != r.joins.end();
            EXPECT_EQ(fleet_eligible(*craft), joins) << "career " << r.career << " type " << type;
        }
    }
    // With the debug log open every career may take type 11 too.
    state->career = 9;
    objdef_table[fighter_class].class_type = 11;
    start_log();
    EXPECT_TRUE(fleet_eligible(*craft));
    stop_log();
    // A class no asset is named after never joins.
    state->career = 0;
    objdef_table[fighter_class].class_type = 22;
    craft->class_entry = class_tree_handle(&class_table[3]);
    EXPECT_FALSE(fleet_eligible(*craft));
    delete craft;
}

TEST_F(ShuttleOps, ASecondFighterSendsTheFirstBackWithItsRecordAndTakingItAgainRestoresIt) {
    craft_record& body = put_out(66, surface, vec3d{2000, 2000, 10}, person_class);
    body.person_id = 0;
    auto on_foot = [&] {
        if (!body.region) regions[surface].add_dynamic(&body, nullptr);
        body.life = life_active;
        the_player = &body;
    };
    auto found = [&](vec3d at) {
        dynamic* craft = make(fighter_class);
        craft->class_entry = class_tree_handle(&class_table[2]);
        regions[surface].add_dynamic(craft, nullptr);
        craft->place_facing(at, vec3d{at.x, at.y + 1000, at.z});
        return craft;
    };
    craft_record& record = craft_records[16];
    on_foot();
    dynamic* first = found(vec3d{2010, 2000, 10});
    join_player_fleet(*first);
    ASSERT_EQ(int(record.slot_state), slot_in_space);
    EXPECT_NE(first->life, life_active);
    EXPECT_EQ(record.region, region_handle(surface));
    EXPECT_NEAR(record.position.x, 2010, 0.01);
    EXPECT_EQ(int(record.owner_slot), 16);
    // The first fighter's record as the crew keeps it.
    state->fc[15].weapons[9] = 777;
    state->fc[15].components[2].condition = 55;
    state->fc[15].components[2].location = platform::handle32{0x1234};

    // A save may have left the record a block smaller than the record it
    // keeps now: a new block takes the copy, the small one is not overrun.
    block_free(record.kept_record);
    record.kept_record = block_alloc(16, "test", __LINE__);
    on_foot();
    record.set_position(vec3d{2500, 2000, 10});
    join_player_fleet(*found(vec3d{2020, 2000, 10}));
    EXPECT_NEAR(record.position.x, 2020, 0.01);
    EXPECT_NE(int(state->fc[15].weapons[9]), 777);  // a new record for the second
    // The first stands where it was, an ordinary object with its record inside.
    dynamic* left = nullptr;
    for (dynamic* o : objects_in(surface))
        if (o->kept_record_kind == 2) left = o;
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(int(left->owner_slot), -1);
    EXPECT_NEAR(left->position.x, 2500, 0.01);
    EXPECT_EQ(block_bytes(left->kept_record).size(), size_t(fleet_kept_record_bytes(2)));
    // Meanwhile the command state binds record 15's component elsewhere.
    state->fc[15].components[2].location = platform::handle32{0x5678};

    on_foot();
    join_player_fleet(*left);
    EXPECT_EQ(int(state->fc[15].weapons[9]), 777);
    EXPECT_EQ(int(state->fc[15].components[2].condition), 55);
    // Its binding stays the command state's, not the stale copy's.
    EXPECT_EQ(uint32_t(state->fc[15].components[2].location.raw), 0x5678u);
    EXPECT_NEAR(record.position.x, 2500, 0.01);
    state->fc[15].components[2].location = {};
}

TEST_F(ShuttleOps, WhetherThePlayerIsAboardByWhereHeIs) {
    dynamic* stranger = make(plain_class);
    struct row {
        const char* name;
        int location;
        std::function<void()> setup;
        const dynamic* craft;
        bool aboard;
    };
    craft_record* c = craft_records;
    const auto none = [] {};
    const row rows[] = {
        {"fighter 3 docked, asked of it", 61, none, &c[3], true},
        {"fighter 3 docked, asked of the carrier", 61, none, &c[0], true},
        {"fighter 3 out, asked of the carrier", 61, [c] { c[3].slot_state = slot_in_space; }, &c[0], false},
        {"fighter 3, asked of fighter 4", 61, none, &c[4], false},
        {"vehicle 2, asked of it", 92, none, &c[34], true},
        {"vehicle 2 in shuttle 1", 92, [this] { state->sc[0].oc = 1; }, &c[17], true},
        {"vehicle 2 in a shuttle that is out", 92,
         [this, c] {
             state->sc[0].oc = 1;
             c[17].slot_state = slot_in_space;
         },
         &c[0], false},
        {"vehicle 2 in a docked shuttle", 92, [this] { state->sc[0].oc = 1; }, &c[0], true},
        {"vehicle 2 out", 92, [c] { c[34].slot_state = slot_in_space; }, &c[0], false},
        {"shuttle 2, asked of it", 76, none, &c[18], true},
        {"shuttle 2 docked, asked of the carrier", 76, none, &c[0], true},
        {"shuttle 2 out, asked of the carrier", 76, [c] { c[18].slot_state = slot_in_space; }, &c[0], false},
        {"on the planet", 107, none, &c[0], false},
        {"on the bridge", 3, none, &c[0], true},
        {"on the bridge, asked of a fighter", 3, none, &c[1], false},
        {"on the bridge, asked of a stranger", 3, none, stranger, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        for (int s = 0; s < craft_record_count; ++s) c[s].slot_state = slot_aboard;
        state->sc[0].oc = 99;
        state->person(0)->location_id = int16_t(r.location);
        r.setup();
        EXPECT_EQ(carries_player(*r.craft), r.aboard);
    }
    delete stranger;
}

}  // namespace

namespace {

TEST_F(ShuttleOps, TheWaypointOrdersOfAShuttleCallTheRealOperations) {
    struct row {
        const char* name;
        uint8_t code;
        int answer;
        const char* said;  // the radio line it starts with, or null
        std::function<bool(craft_record&)> done;
    };
    const int a = marine(false);
    ASSERT_GE(a, 0);
    person_model_class(a);
    const auto nothing_else = [](craft_record&) { return true; };
    const row rows[] = {
        {"collect drone 5 (one aboard)", 176, 1, "0:SC-1 TRANSIT_DRONE_DOCK_CONFLICT", nothing_else},
        {"collect vehicle 16 (one aboard)", 199, 1, "0:SC-1 TRANSIT_ATV_DOCK_CONFLICT", nothing_else},
        {"collect drone 1 (one aboard)", 218, 1, "0:SC-1 TRANSIT_DRONE_DOCK_CONFLICT", nothing_else},
        {"collect vehicle 4 (one aboard)", 225, 1, "0:SC-1 TRANSIT_ATV_DOCK_CONFLICT", nothing_else},
        {"deliver cargo", 212, 2, nullptr,
         [this](craft_record&) { return state->sc[0].cargo[83] == 0 && object_of_class(surface, pod_class); }},
        {"deliver the drone", 214, 2, "0:TRANSIT_DRONE_DEPLOY1 1",
         [](craft_record&) { return object_of_class(surface, drone_class) != nullptr; }},
        {"deliver the vehicle", 215, 2, nullptr,
         [](craft_record&) { return craft_records[33].slot_state == slot_in_space; }},
        {"deliver the team (nobody may leave)", 213, 2, nullptr,
         [](craft_record& s) { return s.state != 10; }},
        {"deliver the team", 213, 0, nullptr,
         [this, a](craft_record& s) {
             // Set up before: the marine sits in the shuttle's cabin.
             return s.state == 10 && s.refire_ms == 500 && state->person(a)->location_id == 75;
         }},
    };
    craft_record& shuttle = landed_shuttle();
    waypoint_set* set = waypoint_sets(17);
    ASSERT_NE(set, nullptr);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.code == 213 && r.answer == 0) {
            state->place_person(a, 75);
            state->person(a)->set_duty(duty_code::shuttle_crew_first);
        }
        if (r.code == 212) state->sc[0].cargo[83] = 4;
        set->orders[0] = r.code;
        set->orders[1] = 200;
        set->current = 0;
        shuttle.state = 25;
        shuttle.refire_ms = 0;
        qvtest::radio_posts.clear();
        EXPECT_EQ(waypoint_action(shuttle, *set), r.answer);
        if (r.said) {
            ASSERT_FALSE(qvtest::radio_posts.empty());
            EXPECT_EQ(qvtest::radio_posts[0].rfind(r.said, 0), 0u) << qvtest::radio_posts[0];
        }
        EXPECT_TRUE(r.done(shuttle));
    }
}

// DEPLOY TEAM: after the countdown one person of the crew who may leave
// here steps out behind the craft every call, deploying; a shuttle then
// goes back to LANDING OPS, a ground vehicle to its waypoints. On a
// surface an SFORCE marine stays aboard, and so does whoever is no longer
// in the cabin.
TEST_F(ShuttleOps, DeployTeamSetsOnePersonDownBehindTheCraftPerCall) {
    craft_record& shuttle = landed_shuttle();
    shuttle.order = 28;  // NONE
    shuttle.goal_region = -1;
    shuttle.person_id = -1;
    const int a = marine(false), b = marine(false, 1), sforce = marine(true), away = marine(false, 2);
    for (int id : {a, b, sforce, away}) {
        ASSERT_GE(id, 0);
        person_model_class(id);
        state->place_person(id, id == away ? 107 : 75);
        state->person(id)->set_duty(duty_code::shuttle_crew_first);
    }
    shuttle.state = 10;
    shuttle.refire_ms = 150;
    craft_navigate(shuttle, 100);  // counting down
    EXPECT_EQ(int(shuttle.state), 10);
    EXPECT_EQ(int(shuttle.refire_ms), 50);
    EXPECT_EQ(person_object(surface, a), nullptr);
    craft_navigate(shuttle, 100);  // down to 0, not below
    EXPECT_EQ(int(shuttle.refire_ms), 0);
    for (int id : {a, b}) {
        SCOPED_TRACE(id);
        shuttle.state = 10;  // the deliver order again
        craft_navigate(shuttle, 100);
        EXPECT_EQ(int(shuttle.state), 25);
        EXPECT_EQ(int(shuttle.refire_ms), 500);
        dynamic* out = person_object(surface, id);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(int(out->state), 11);
        EXPECT_EQ(uint16_t(out->script_id_alt), person_icon_code(id));
        EXPECT_LT(vec3d_dot(vec3d_sub(out->position, shuttle.position), shuttle.transform.axis(0)), 0.0);
        EXPECT_EQ(int(state->person(id)->duty), duty_code::away_at_site);
        EXPECT_EQ(int(state->person(id)->site), region_planet_location_id(&regions[surface]));
        shuttle.refire_ms = 0;
    }
    // Nobody else may leave: the state moves on all the same.
    shuttle.state = 10;
    craft_navigate(shuttle, 100);
    EXPECT_EQ(int(shuttle.state), 25);
    EXPECT_EQ(int(shuttle.refire_ms), 0);
    EXPECT_EQ(person_object(surface, sforce), nullptr);
    EXPECT_EQ(person_object(surface, away), nullptr);
    // A ground vehicle goes back to its waypoints.
    craft_record& vehicle = put_out(33, surface, vec3d{300, 0, 10}, vehicle_class);
    vehicle.order = 28;
    vehicle.goal_region = -1;
    vehicle.person_id = -1;
    vehicle.state = 10;
    craft_navigate(vehicle, 100);
    EXPECT_EQ(int(vehicle.state), 6);
}

// A fighter's escape pod down on a surface (LANDING OPS under BAIL OUT):
// the first two pilots at its post step out on either side of it,
// surrendered and heading home; one whose person cannot be made dies; a
// pilot elsewhere and the pod's later calls make nobody.
TEST_F(ShuttleOps, ALandedEscapePodsPilotsStepOutBesideItOrDie) {
    craft_record& pod = put_out(1, surface, vec3d{0, 0, 10}, fighter_class);
    pod.order = 29;
    pod.state = 25;
    pod.goal_region = -1;
    pod.person_id = -1;
    pod.landed = 1;
    pod.engines_on = 1;  // a fighter with its engines off only drifts
    const int post = 777;  // FC-1's pod
    struct row {
        int slot;
        bool at_post, has_model;
    } rows[] = {{9, false, true}, {10, true, true}, {11, true, false}, {12, true, true}};
    for (const row& r : rows) {
        if (r.has_model) person_model_class(r.slot);
        if (r.at_post) state->person(r.slot)->location_id = int16_t(post);
    }
    const int16_t elsewhere = state->person(9)->location_id;
    craft_navigate(pod, 100);
    EXPECT_EQ(int(pod.order), 28);
    EXPECT_EQ(int(pod.lifetime), 120000);
    EXPECT_TRUE(said("FC-1 escape pod landed on "));
    // The pilots of slots 10 and 11 are the two: 10 steps out on one side,
    // 11 has no person to be and dies; 12 is a third and stays in the post.
    dynamic* out = nullptr;
    for (dynamic* o : objects_in(surface))
        if (o != &pod && o->is_person()) {
            EXPECT_EQ(out, nullptr) << "a second person";
            out = o;
        }
    ASSERT_NE(out, nullptr);
    const PERSON_CLASS* p = state->person(10);
    EXPECT_EQ(int(out->person_id), int(p->type));
    EXPECT_EQ(int(out->owner_slot), -1);  // a person, not FC-1 (freed with its region)
    EXPECT_EQ(int(out->order), 28);
    EXPECT_EQ(int(out->surrendered), 1);
    EXPECT_NE(out->flags & object_evacuate, 0u);
    EXPECT_EQ(uint16_t(out->script_id_alt), person_icon_code(p->type));
    EXPECT_GT(std::fabs(vec3d_dot(vec3d_sub(out->position, pod.position), pod.transform.axis(1))), 1.0);
    EXPECT_EQ(int(p->location_id), 107);
    EXPECT_EQ(int(p->duty), duty_code::away_at_site);
    EXPECT_EQ(int(p->mission), 0);
    EXPECT_EQ(int(p->site), region_planet_location_id(&regions[surface]));
    EXPECT_FALSE(state->person(11)->is_alive());
    EXPECT_TRUE(state->person(12)->is_alive());
    EXPECT_EQ(int(state->person(12)->location_id), post);
    EXPECT_EQ(state->person(9)->location_id, elsewhere);
    // Landed once: the next call only halts it.
    craft_navigate(pod, 100);
    size_t people = 0;
    for (dynamic* o : objects_in(surface)) people += o->is_person() ? 1 : 0;
    EXPECT_EQ(people, 1u);
}

}  // namespace
