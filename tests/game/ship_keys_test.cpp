// The throttle, target and ship-action keys with the radio recorder (the
// radio stand-in's log lines) and a fixed seed: throttle percents and the
// carrier's voices, the radar mask page, radar mode sequences, clearing a
// target with a lock, jump refusals and the carrier's voice order, the tow
// request's waits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "tests/support/log_capture.h"
#include "world/world.h"

namespace {

enum : int { carrier_class, vehicle_class, class_total };

dynamic* flown = nullptr;

class ShipKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // A loss in an earlier test starts an end sequence: none runs on here.
        transit_mode = 0;
        transit_countdown = 0;
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"Sol surface", "", "", "", ""};
        list[1].surface_kind = 3;
        list[2].names = {"NulSpace", "", "", "", ""};
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        objdef_table.assign(class_total, objdef{});
        objdef_table[carrier_class].max_speed = 1000;
        objdef_table[carrier_class].jump_range = 50000;
        objdef_table[vehicle_class].max_speed = 100;
        objdef_count = class_total;
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        for (int slot : {0, 1, 33, 66}) {
            craft_record& c = *craft_record_at(slot);
            c.objdef = c.core_def = objdef_handle(slot == 33 ? vehicle_class : carrier_class);
            c.region = region_handle(0);
            c.reactor_on = 1;
            c.power_store = 1000;
        }
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        gamer->power[19] = 10;
        use(0);
        dynamics_import.player_craft = [] { return flown; };
        player_hud = {};
        {
            const player_hud_settings_refs hud = player_hud_settings();
            hud.vdd_page = hud.focus = hud.vdd_on = hud.radar_on = 0;
        }
        ship_keys_reset();
        main_loop_reset();
        standin_reset();
        standin_recording = true;
        qvtest::start_log();
    }
    void TearDown() override {
        qvtest::stop_log();
        standin_recording = false;
        standin_reset();
        dynamics_import.player_craft = nullptr;
        player_craft = flown = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        objdef_table.clear();
        objdef_count = 0;
        gamer = nullptr;
        connect_free();
        main_loop_reset();
    }
    static craft_record& use(int slot) {
        player_craft = flown = craft_record_at(slot);
        return *craft_record_at(slot);
    }
    // The radio lines since the last call ("channel: text").
    static std::vector<std::string> radio() {
        std::istringstream in(qvtest::stop_log());
        qvtest::start_log();
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("radio ", 0) == 0) out.push_back(line.substr(6));
        return out;
    }

    std::unique_ptr<uint8_t[]> gamer_bytes;
};

using lines = std::vector<std::string>;

TEST_F(ShipKeys, NumberKeysSetTruncatedPercentsAndTheCarrierSpeaks) {
    craft_record& c = use(0);
    c.engines_on = 0;
    EXPECT_TRUE(throttle_key(8));  // key 9: 100 %
    EXPECT_EQ(int(c.current_speed), 1000);
    EXPECT_EQ(int(c.engines_on), 1);
    EXPECT_DOUBLE_EQ(throttle_key_speed, 1000.0);
    EXPECT_TRUE(throttle_key(6));  // key 7: 67 %, no voice between two speeds
    EXPECT_EQ(int(c.current_speed), 670);
    EXPECT_TRUE(throttle_key(9));  // key 0: stop
    EXPECT_EQ(int(c.current_speed), 0);
    EXPECT_EQ(radio(), (lines{"2: ZRV81AFO", "2: ZRV81BFO"}));
    player_throttle_percent(10);  // outside the table
    EXPECT_EQ(int(c.current_speed), 0);
    // A fighter speaks nothing; the body takes no number key.
    craft_record& f = use(1);
    EXPECT_TRUE(throttle_key(0));
    EXPECT_EQ(int(f.current_speed), 10);
    EXPECT_TRUE(radio().empty());
    use(66);
    objdef_table[carrier_class].class_type = 5;  // a person class
    EXPECT_FALSE(throttle_key(3));
    objdef_table[carrier_class].class_type = 0;
    player_craft = flown = nullptr;
    EXPECT_FALSE(throttle_key(3));
}

int target_refreshes = 0;

TEST_F(ShipKeys, TheMaskPageTogglesRadarBits) {
    craft_record& c = use(0);
    player_hud_settings().vdd_page = 7;
    target_refreshes = 0;
    key_radar.cycle = [](int mode) { target_refreshes += mode == 0 ? 1 : 100; };
    struct row {
        int mode, index;
        int32_t before, after;
    };
    for (const row& r : {row{2, 0, 0, 0x20}, row{2, 7, 0x88, 0}, row{2, 8, 0x1, 0}, row{2, 9, 0, 0x4}, row{3, 0, 0, 0x10000},
                         row{3, 7, 0, 0x7f0000}, row{3, 8, 0x7f0001, 0x1}, row{3, 9, 5, 5}}) {
        c.radar_mode = uint8_t(r.mode);
        c.radar_mask = r.before;
        EXPECT_TRUE(throttle_key(r.index));
        EXPECT_EQ(c.radar_mask, r.after) << r.mode << " key " << r.index;
    }
    EXPECT_EQ(int(c.current_speed), 0);  // the throttle is not touched
    EXPECT_EQ(target_refreshes, 8);      // every key refreshes the target, key 0 in mode 3 too
    key_radar = craft_key_radar_defaults();
}

TEST_F(ShipKeys, RadarModesCycleBySurfaceAndKind) {
    struct row {
        int slot, region, start;
        std::vector<int> modes;
    };
    for (const row& r : {row{0, 0, 2, {3, 2, 3}}, row{0, 1, 0, {1, 3, 0, 1}}, row{66, 0, 2, {3, 4, 5, 2}},
                         row{66, 1, 0, {1, 3, 4, 5, 0}}}) {
        craft_record& c = use(r.slot);
        c.region = region_handle(r.region);
        c.radar_mode = uint8_t(r.start);
        std::vector<int> seen;
        for (size_t i = 0; i < r.modes.size(); ++i) {
            radar_mode_key();
            seen.push_back(c.radar_mode);
        }
        EXPECT_EQ(seen, r.modes) << r.slot << " region " << r.region;
    }
    // The first press with the focus elsewhere only moves the focus.
    craft_record& c = use(0);
    c.region = region_handle(0);
    c.radar_mode = 2;
    player_hud_settings().focus = 1;
    radar_mode_key();
    EXPECT_EQ(int(player_hud_settings().focus), 0);
    EXPECT_EQ(int(c.radar_mode), 2);
    EXPECT_EQ(int(player_hud_settings().radar_on), 1);
    radar_mode_key();
    EXPECT_EQ(int(c.radar_mode), 3);
}

TEST_F(ShipKeys, ClearTargetDropsALockFirst) {
    craft_record& c = use(0);
    auto* other = new dynamic;
    other->flags = object_placed | object_is_dynamic;
    c.craft_target = head_handle(other);
    std::span<target_slot> slots = c.targets();
    slots[0].target = slots[3].target = c.craft_target;
    slots[0].state = 2;  // locked
    c.route_position = 4;
    target_clear_key();
    EXPECT_EQ(int(slots[0].state), 0);
    EXPECT_TRUE(c.craft_target);  // kept
    EXPECT_FALSE(slots[3].target);
    EXPECT_EQ(int(slots[3].store_slot), 255);
    EXPECT_EQ(int(c.route_position), -1);
    target_clear_key();
    EXPECT_FALSE(c.craft_target);
    delete other;
}

TEST_F(ShipKeys, JumpRefusalsAndTheCarriersVoices) {
    use(33);
    jump_key();
    EXPECT_EQ(radio(), lines{"0: MAINLOOP_CANNOT_JUMP"});

    craft_record& c = use(0);
    jump_key();  // no target
    EXPECT_EQ(radio(), lines{"2: ZRV81IFO"});

    auto* other = new dynamic;
    other->flags = object_placed | object_is_dynamic;
    other->life = life_active;
    other->region = c.region;
    other->position = vec3d_add(c.position, vec3d(400000, 0, 0));  // a jump away
    c.craft_target = head_handle(other);
    c.jump_countdown_ms = 500;  // still recharging
    jump_key();
    EXPECT_EQ(radio(), lines{"2: ZRV81FFO"});
    EXPECT_FALSE(c.transit);

    c.jump_countdown_ms = 0;
    jump_key();  // engines that give less than 75 percent cannot make the jump
    EXPECT_EQ(radio(), lines{"2: ZRV81FFO"});
    c.engines_on = 1;
    gamer->components[52].condition = 100;
    jump_key();  // a carrier whose drive and reactor lie in ruins cannot pay for a jump
    EXPECT_EQ(radio(), lines{"2: ZRV81IFO"});
    EXPECT_FALSE(c.transit);
    for (auto& component : gamer->components) component.condition = 100;
    gamer->items[71] = 55;  // the first drive and reactor: 30 + 25
    jump_key();
    EXPECT_EQ(gamer->items[71], 0);
    EXPECT_EQ(radio(), (lines{"2: ZRV81HFO", "4: ZRV82ENO", "2: ZRV81GFO", "2: ZRV81DFO"}));
    const hyperspace_anomaly* jump = anomaly_resolve(c.transit);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(int32_t(jump->duration), muldiv_sat(c.definition()->jump_range, 100, engine_efficiency(c)));
    c.transit = {};  // the anomaly stays in the region's list, freed with it
    EXPECT_EQ(head_resolve(c.target), other);

    // Towed: refused with the carrier's voice.
    craft_record& tug = *craft_record_at(17);
    tug.flags = c.flags = object_placed | object_is_dynamic;
    tug.tow_target = head_handle(&c);
    c.towed_by = head_handle(&tug);
    jump_key();
    EXPECT_EQ(radio(), lines{"2: ZRV81IFO"});
    tug.tow_target = c.towed_by = {};
    set_target(c, nullptr);
    delete other;
}

TEST_F(ShipKeys, TowRequestsWaitLongerEachTime) {
    use(0);
    crt::srand(3);
    const int first_draw = crt::rand() & 1;
    crt::srand(3);
    minute_counter = 100;
    tow_request();
    EXPECT_EQ(int(gamer->tow_requests), 1);
    EXPECT_EQ(gamer->tow_due_minute, 115);
    const int state = first_draw ? 2 : 1;
    EXPECT_EQ(int(gamer->tow_state), state);
    const lines none{"0: MAINLOOP_TOW_REQUEST", "0: MAINLOOP_TOW_NONE1", "0: MAINLOOP_TOW_NONE2"};
    const lines dispatch{"0: MAINLOOP_TOW_REQUEST", "0: MAINLOOP_TOW_DISPATCH"};
    EXPECT_EQ(radio(), first_draw ? none : dispatch);
    // Asking again while one is pending only says so.
    tow_request();
    const lines in_transit{"0: MAINLOOP_TOW_IN_TRANSIT"};
    const lines busy{"0: MAINLOOP_TOW_BUSY1", "0: MAINLOOP_TOW_BUSY2", "0: MAINLOOP_TOW_BUSY3"};
    EXPECT_EQ(radio(), state == 1 ? in_transit : busy);
    // The answer comes once the minute counter has passed the due minute.
    minute_counter = 115;
    tow_arrival_check();
    EXPECT_EQ(int(gamer->tow_state), state);
    minute_counter = 116;
    tow_arrival_check();
    EXPECT_EQ(int(gamer->tow_state), 0);
    EXPECT_EQ(gamer->tow_due_minute, 0);
    const lines arrival{"0: MAINLOOP_TOW_ARRIVE1", "0: MAINLOOP_TOW_ARRIVE2"};
    EXPECT_EQ(radio(), state == 1 ? arrival : lines{});
    // The second request waits 30 minutes.
    tow_request();
    EXPECT_EQ(gamer->tow_due_minute, 116 + 30);
    // Only the carrier asks.
    gamer->tow_state = 0;
    use(1);
    tow_request();
    EXPECT_EQ(int(gamer->tow_requests), 2);
}

// Stepping a waypoint set back: from the finished state to the last
// waypoint, one back otherwise, and refused (index kept) before the first
// waypoint, onto an empty one or in an empty set.
TEST(WaypointSetPrevious, StepsBackOrKeepsTheIndex) {
    struct row {
        int used;      // waypoints 0..used-1 are points
        int current;
        bool moved;
        int after;
    };
    for (const row& r : {row{3, -1, true, 2}, row{3, 2, true, 1}, row{3, 1, true, 0}, row{3, 0, false, 0},
                         row{8, -1, true, 7}, row{0, -1, false, -1}, row{3, 5, false, 5}, row{1, -1, true, 0}}) {
        waypoint_set set;
        for (int i = 0; i < r.used; ++i) set.kinds[i] = waypoint_point;
        set.current = int8_t(r.current);
        EXPECT_EQ(waypoint_set_previous(set), r.moved) << r.used << " from " << r.current;
        EXPECT_EQ(int(set.current), r.after) << r.used << " from " << r.current;
    }
}

}  // namespace
