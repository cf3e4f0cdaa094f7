// The player's craft among its region's locations: the bands by kind; the
// near warning once, the close one every 5 s; planetfall only untowed;
// nulspace far out; a black hole's harm only inside its band, once a tick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/world/world_fixture.h"
#include "world/proximity.h"
#include "world/restart.h"
#include "world/transit_standins.h"
#include "world/transitions.h"
#include "world/world_services.h"

namespace {

// These three stand at namespace scope because the import hooks are lambdas without captures; a
// test changes what the world sees by assigning to them.
dynamic* proximity_test_player = nullptr;
std::vector<std::string> proximity_test_radio;
int32_t proximity_test_clock = 0;

// Four bodies and the player lie on the x axis of one region, so a distance is just the difference
// of two x values. A test moves the player with fly_to, lets transit_proximity_warnings judge the
// position, and collects what was said with heard.
class Proximity : public qvtest::WorldFixture {
protected:
    enum : int { sol, vega, nul, proximity_region_total };
    enum : int { gate, planet, hole };

    void SetUp() override {
        WorldFixture::SetUp();
        connect_free();
        std::vector<connect_region_desc> list(proximity_region_total);
        list[sol].names = {"Sol", "", "", "", ""};
        list[vega].names = {"Vega", "", "", "", ""};
        list[nul].names = {"nulspace", "", "", "", ""};
        auto location = [](int16_t id, int16_t kind, double x, std::vector<int16_t> links, const char* name) {
            connect_location_desc l;
            l.id = id;
            l.kind = kind;
            l.name = name;
            l.links = std::move(links);
            // Position is held as raw bytes, so x is copied into the first eight of them; the
            // other coordinates keep what the descriptor starts with.
            std::memcpy(l.position.data(), &x, sizeof x);
            return l;
        };
        list[sol].locations = {location(0, 4, 1000000, {vega}, "Gate"), location(1, 1, -3000000, {}, "Terra"),
                               location(2, 7, 9000000, {}, "Maw"), location(3, 10, 5000000, {}, "Reef")};
        // The list goes through the real writer and reader, so the regions come from the same byte
        // format as a connect.dat file.
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        for (int r : {sol, vega, nul}) load(r);
        object_group* g = group_from_handle(regions[sol].group);
        // In the order of the locations above: gate 100, planet 1,000, hole 500, reef 20,000. A
        // location inserted there needs its radius inserted here, because n pairs them by position
        // alone.
        const float radii[] = {100, 1000, 500, 20000};
        int n = 0;
        for (region_location& l : region_locations(regions[sol])) {
            auto* o = new object_core;
            o->region = region_handle(sol);
            std::memcpy(&o->position, l.position, sizeof o->position);
            // Position and transform origin hold the same point and are set together; fly_to keeps
            // the same rule for the player.
            o->transform.origin = o->position;
            o->radius = radii[n++];
            o->life = life_active;
            l.static_object = head_handle(o);
            // From here the group owns the object and frees it, so the test does not delete it.
            group_add_static(*g, o);
        }
        proximity_test_radio.clear();
        world_import.radio_message_post = [](int channel, const char* text, const char*, const char*, int, int, int) {
            proximity_test_radio.push_back(std::to_string(channel) + ": " + text);
        };
        dynamics_import.player_craft = [] { return proximity_test_player; };
        dynamics_import.world_clock = [] { return proximity_test_clock; };
        proximity_test_player = spawn(sol, {0, 0, 0});
        // Starting from zero lets the first close warning through; a value left by an earlier test
        // would hold it back.
        proximity_warning_timer = 0;
        standin_reset();
        standin_recording = true;
    }
    void TearDown() override {
        world_import.radio_message_post = nullptr;
        dynamics_import.player_craft = nullptr;
        dynamics_import.world_clock = nullptr;
        proximity_test_player = nullptr;
        restart_import = {};
        transit_mode = 0;
        transit_countdown = 0;
        standin_reset();
        WorldFixture::TearDown();
    }
    dynamic* spawn(int r, const vec3d& at) {
        dynamic* d = make(plain_class);
        d->radius = 10;
        d->region = region_handle(r);
        regions[r].add_dynamic(d, nullptr);
        d->place_facing(at, vec3d_add(at, vec3d{1, 0, 0}));
        return d;
    }
    // Swapping empties the record, so every call returns just what was posted since the one
    // before.
    static std::vector<std::string> heard() {
        std::vector<std::string> out;
        out.swap(proximity_test_radio);
        return out;
    }
    static void fly_to(double x) {
        proximity_test_player->position = proximity_test_player->transform.origin = vec3d(x, 0, 0);
    }
};

TEST(ProximityBands, ByKind) {
    struct row {
        int kind;
        double arrival, close, near;
    } rows[] = {
        {1, 51100, 76100, 101100},  // planets, moons and other bodies
        {2, 51100, 76100, 101100},
        {3, 51100, 76100, 101100},
        {4, 1600, 2600, 4100},  // gates and the rest
        {6, 1600, 2600, 4100},
    };
    for (const row& r : rows) {
        // Each band is the sum of the two radii, 1,100, plus a fixed margin. Kinds 1 to 3 add
        // 50,000, 75,000 and 100,000; kinds 4 and 6 add 500, 1,500 and 3,000.
        const proximity_bands b = location_proximity_bands(r.kind, 1000, 100);
        EXPECT_EQ(b.arrival, r.arrival) << r.kind;
        EXPECT_EQ(b.close, r.close) << r.kind;
        EXPECT_EQ(b.near, r.near) << r.kind;
    }
}

TEST_F(Proximity, TheNearWarningOnceTheCloseOneEveryFiveSeconds) {
    fly_to(1000000 - 3000);  // within the gate's near band (3,110)
    transit_proximity_warnings();
    EXPECT_EQ(heard(), std::vector<std::string>{"4: TRANSIT_NEAR_TO_JUMPGATE"});
    // The full five seconds pass first, so the silence that follows comes from the once-only rule
    // and not from the timer.
    proximity_warning_tick(5000);
    transit_proximity_warnings();
    EXPECT_TRUE(heard().empty());  // announced once
    // At 1,000 the craft is inside the close band but still outside arrival, which is 100 + 10 +
    // 500 = 610.
    fly_to(1000000 - 1000);  // close (1,610)
    transit_proximity_warnings();
    EXPECT_EQ(heard(), std::vector<std::string>{"0: TRANSIT_CLOSE_TO_JUMPGATE"});
    proximity_warning_tick(4900);
    transit_proximity_warnings();
    EXPECT_TRUE(heard().empty());
    // 4,900 + 100 makes the full 5,000 ms, and the close warning is due again without the craft
    // having moved.
    proximity_warning_tick(100);
    transit_proximity_warnings();
    EXPECT_EQ(heard(), std::vector<std::string>{"0: TRANSIT_CLOSE_TO_JUMPGATE"});
    // Flown into the gate without targeting it: nothing moves.
    fly_to(1000000 - 100);
    transit_proximity_warnings();
    EXPECT_EQ(proximity_test_player->region, region_handle(sol));
}

TEST_F(Proximity, APlanetPullsDownOnlyAnUntowedCraft) {
    // Planetfall takes a craft record: the player flies a fighter.
    craft_record& fighter = craft_records[1];
    fighter.flags = object_placed | object_is_dynamic;
    fighter.radius = 10;
    fighter.life = life_active;
    fighter.region = region_handle(sol);
    regions[sol].add_dynamic(&fighter, nullptr);
    // The hooks read this pointer, so the fighter replaces the craft that SetUp spawned as the
    // player.
    proximity_test_player = &fighter;
    restart_import.player_craft = [] { return proximity_test_player; };
    // The planet's near band reaches 1,000 + 10 + 100,000 = 101,010 and its close band 76,010, so
    // 90,000 lies between the two.
    fly_to(-3000000 + 90000);  // near: the planet's name follows the text
    transit_proximity_warnings();
    EXPECT_EQ(heard(), std::vector<std::string>{"0: TRANSIT_NEAR_TO_PLANET Terra"});
    fly_to(-3000000 + 40000);  // arrival (51,010)
    dynamic* tug = spawn(sol, {-2960000, 0, 0});
    // A tow is recorded at both ends, on the tug and on the towed craft; both are set here and
    // both are cleared below.
    tug->tow_target = head_handle(proximity_test_player);
    proximity_test_player->towed_by = head_handle(tug);
    transit_proximity_warnings();
    EXPECT_EQ(transit_mode, 0);
    tug->tow_target = proximity_test_player->towed_by = {};
    // The craft has not moved since the refused call, so the missing tow is the one thing that
    // lets planetfall begin.
    transit_proximity_warnings();
    EXPECT_EQ(transit_mode, 5);  // the approach runs
}

TEST_F(Proximity, FarOutTheCraftFallsIntoNulspace) {
    // Written out because fly_to moves along x alone. The test shows that 6.0e10 lies beyond the
    // limit, not where the limit is.
    proximity_test_player->position = proximity_test_player->transform.origin = vec3d(0, 0, 6.0e10);
    transit_proximity_warnings();
    EXPECT_EQ(proximity_test_player->region, region_handle(nul));
}

TEST_F(Proximity, ABlackHoleHarmsOnceATickInsideItsBandOnly) {
    auto hits = [](const std::string& log) {
        int n = 0;
        // Resuming one character after the last match finds each further hit line once, and the
        // loop ends when find has nothing left.
        for (size_t at = log.find("100 unit hit on"); at != std::string::npos; at = log.find("100 unit hit on", at + 1))
            ++n;
        return n;
    };
    qvtest::start_log();
    fly_to(9000000 - 100000);  // outside the hole's near band
    transit_proximity_warnings();
    EXPECT_EQ(hits(qvtest::stop_log()), 0);
    fly_to(9000000 - 2000);
    // Two calls at clock 100 may harm once, and the call at 200 once more, which makes the two
    // hits expected below.
    proximity_test_clock = 100;
    qvtest::start_log();
    transit_proximity_warnings();
    transit_proximity_warnings();  // a second frame of the same tick
    // The bare test class has no hull to take a hit: it is made whole again.
    proximity_test_player->life = life_active;
    proximity_test_clock = 200;
    transit_proximity_warnings();
    const std::string log = qvtest::stop_log();
    EXPECT_EQ(hits(log), 2) << log;
    EXPECT_NE(log.find("by blackhole"), std::string::npos);
}

// An asteroid field is flown into and through without a word: it has no
// near or close message and does not pull the craft in as a planet would.
TEST_F(Proximity, AnAsteroidFieldIsFlownThroughInSilence) {
    craft_record& fighter = craft_records[1];
    fighter.flags = object_placed | object_is_dynamic;
    fighter.radius = 10;
    fighter.life = life_active;
    fighter.region = region_handle(sol);
    regions[sol].add_dynamic(&fighter, nullptr);
    // A craft record is used, as planetfall needs one: with a bare test object, an unchanged
    // transit mode would prove less.
    proximity_test_player = &fighter;
    restart_import.player_craft = [] { return proximity_test_player; };
    // With the margins of the smaller bands around 20,000 + 10, near ends at 23,010 and close at
    // 21,510, so 22,000 and 21,000 fall into one each.
    for (double x : {5000000.0 - 22000, 5000000.0 - 21000, 5000000.0 - 1000, 5000000.0}) {  // near, close, inside, centre
        fly_to(x);
        transit_proximity_warnings();
        EXPECT_TRUE(heard().empty()) << x;
        EXPECT_EQ(transit_mode, 0) << x;
        // Running the timer down before the next position keeps a pending five-second wait from
        // being the reason for the silence.
        proximity_warning_tick(5000);
    }
    EXPECT_EQ(proximity_test_player->region, region_handle(sol));
}

}  // namespace
