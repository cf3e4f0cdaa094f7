// Moves between regions and jumps: the move with either region missing, a
// tow carried along, the tactical map following; jump destinations by the
// kind of location, nulspace and the same region, a probe's last jump; the
// hyperspace request's refusals in order; the arrival voice; the altitude
// ceiling by class type.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/world/world_fixture.h"
#include "world/craft_docking.h"
#include "world/restart.h"
#include "world/transit.h"

namespace {

// Packed fields are read through a copy.
int V(int v) { return v; }
// Serves the same purpose as V, for handles: passing by value makes the copy that gtest can bind
// to.
platform::handle32 H(platform::handle32 h) { return h; }

// Kept at namespace scope so that the player_craft hook can read it without a capture. The hook
// looks it up on each call, so a test may change the player at any time.
dynamic* transit_test_player = nullptr;
std::vector<std::string> transit_test_flashes;

// Builds on WorldFixture but replaces its regions with a small graph of its own and installs hooks
// for the player and the screen flash. Tests place objects with spawn and check with listed which
// region holds them.
class Transit : public qvtest::WorldFixture {
protected:
    // Regions of this fixture: Sol has two gates (kind 4 to Vega with id 0,
    // kind 5 with one link), a planet, a gate without links and a field
    // site; Vega a planet and the other end of id 0; Bare none; and
    // nulspace. A location's id is its region's base + its index.
    enum : int { sol, vega, bare, nul, transit_region_total };
    // Indexes into Sol's locations, in the order SetUp lists them; they equal the ids there
    // because Sol's base is 0.
    enum : int { gate_to_vega, gate_several, planet, gate_dead, other_kind };

    void SetUp() override {
        WorldFixture::SetUp();
        // The base SetUp has already run, so whatever region data is present is dropped before
        // this fixture's own list is read.
        connect_free();
        std::vector<connect_region_desc> list(transit_region_total);
        list[sol].names = {"Sol", "Inner", "", "", "Core"};
        list[sol].location_base = 0;
        list[vega].names = {"VegaZ", "Vega System", "", "", "Rim"};
        // With a base of -1, Vega's location at index 1 has id 0, the same as Sol's first gate.
        // That shared id makes the two gates ends of one passage.
        list[vega].location_base = -1;
        list[bare].names = {"Bare", "", "", "", ""};
        list[nul].names = {"nulspace", "", "", "", ""};
        auto location = [](int16_t id, int16_t kind, double x, std::vector<int16_t> links) {
            connect_location_desc l;
            l.id = id;
            l.kind = kind;
            l.links = std::move(links);
            // Copies the bytes of one double to the start of the position, so just x is set and y
            // and z keep their defaults.
            std::memcpy(l.position.data(), &x, sizeof x);
            return l;
        };
        // The links are region indexes, not location ids. The kind 5 gate carries a single link,
        // which is the case the "several links" row needs.
        list[sol].locations = {location(0, 4, 1000000, {vega}), location(1, 5, 2000000, {vega}),
                               location(2, 1, -3000000, {}), location(3, 4, 0, {}), location(4, 10, 0, {vega})};
        list[vega].locations = {location(-1, 1, 0, {}), location(0, 4, 500000, {sol})};
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        for (int r : {sol, vega, bare, nul}) load(r);
        restart_import = {};
        restart_import.player_craft = [] { return transit_test_player; };
        transit_test_player = nullptr;
        // Clears the hooks left by earlier tests, so the tactical map hook is unset unless a test
        // installs it.
        transit_import = {};
        transit_test_flashes.clear();
        transit_import.screen_flash = [](int kind) { transit_test_flashes.push_back(std::to_string(kind)); };
    }
    // The hooks and the player pointer are cleared before the base teardown, so code that runs
    // there cannot reach a player from the finished test.
    void TearDown() override {
        restart_import = {};
        transit_import = {};
        transit_test_player = nullptr;
        WorldFixture::TearDown();
    }

    // Puts a new object into region r, facing +x from the given position. The region handle is set
    // by hand because add_dynamic is called here directly and not through a transit.
    dynamic* spawn(int r, const vec3d& at = {0, 0, 0}) {
        dynamic* d = make(plain_class);
        d->radius = 10;
        d->region = region_handle(r);
        regions[r].add_dynamic(d, nullptr);
        d->place_facing(at, vec3d_add(at, vec3d{1, 0, 0}));
        return d;
    }
    // Compares addresses along the region's object list, so it tells whether this very object is
    // linked there and not whether its region field says so.
    static bool listed(int r, const dynamic* d) {
        for (dynamic* o = dynamic_resolve(regions[r].objects); o; o = dynamic_resolve(o->next))
            if (o == d) return true;
        return false;
    }
    // The pointer refers to the region's own location data, so it must not be kept beyond
    // connect_free.
    static const region_location* at(int r, int i) { return &region_locations(regions[r])[size_t(i)]; }
    static double distance(const vec3d& a, const vec3d& b) { return vec3d_length(vec3d_sub(a, b)); }
};

TEST_F(Transit, TheMoveWithEitherRegionMissing) {
    start_log();
    // Raised so that the messages on leaving and entering reach the log, and set back to 0 once
    // the text is captured, since the level is global.
    log_level = 2;
    // A launch: no old region, no "has left".
    dynamic* launched = make(plain_class);
    // The speed is 50, from 30 and 40. The move turns the object to face +y, so the velocity
    // checked below is (0, 50).
    launched->velocity = {30, 40, 0};
    // After the object come the new position, the point to face, the region left and the region
    // entered; either region may be null.
    transit_object_to_region(launched, {100, 0, 0}, {100, 10, 0}, nullptr, &regions[sol]);
    EXPECT_TRUE(listed(sol, launched));
    EXPECT_EQ(H(launched->region), region_handle(sol));
    // The speed is kept, along the new facing.
    EXPECT_NEAR(launched->velocity.y, 50, 0.01);
    EXPECT_NEAR(launched->velocity.x, 0, 0.01);
    // Into nothing: only unlinked.
    dynamic* gone = spawn(vega);
    transit_object_to_region(gone, {0, 0, 0}, {1, 0, 0}, &regions[vega], nullptr);
    EXPECT_FALSE(listed(vega, gone));
    // Both given: left and entered, and the old link's countdown set.
    objdef_table[plain_class].jump_recharge_ms = 500;
    transit_object_to_region(launched, {0, 0, 0}, {0, 0, 1}, &regions[sol], &regions[vega]);
    EXPECT_FALSE(listed(sol, launched));
    EXPECT_TRUE(listed(vega, launched));
    EXPECT_EQ(V(launched->jump_countdown_ms), 2000);
    const std::string log = stop_log();
    log_level = 0;
    EXPECT_EQ(log.find("has left Bare"), std::string::npos);
    EXPECT_NE(log.find("has left Sol\n"), std::string::npos) << log;
    EXPECT_NE(log.find("has entered Vega\n"), std::string::npos) << log;  // the trailing Z dropped
    // This object was unlinked without entering another region, so no list owns it and the test
    // has to delete it.
    delete gone;
}

TEST_F(Transit, ATowedObjectArrivesBehindItsTugStillTowed) {
    dynamic* tug = spawn(sol);
    dynamic* towed = spawn(sol, {-50, 0, 0});
    // A tow counts when both links agree: the tug names its load and the load names its tug. Both
    // are set here by hand.
    tug->tow_target = head_handle(towed);
    towed->towed_by = head_handle(tug);
    transit_object_to_region(tug, {1000, 0, 0}, {2000, 0, 0}, &regions[sol], &regions[vega]);
    ASSERT_TRUE(listed(vega, towed));
    EXPECT_FALSE(listed(sol, towed));
    EXPECT_EQ(H(tug->tow_target), head_handle(towed));
    EXPECT_EQ(H(towed->towed_by), head_handle(tug));
    // The tug arrives at x = 1000 facing +x, so a load behind it must have a smaller x.
    EXPECT_LT(towed->position.x, 1000);  // behind the tug, which faces +x
    // A one-sided link is not a tow: the other object stays.
    dynamic* stray = spawn(vega);
    // The stray has no towed_by link back to the tug, and the move must leave it in Vega.
    tug->tow_target = head_handle(stray);
    transit_object_to_region(tug, {0, 0, 0}, {1, 0, 0}, &regions[vega], &regions[sol]);
    EXPECT_TRUE(listed(vega, stray));
}

TEST_F(Transit, TheTacticalMapFollowsTheMove) {
    // Static, so the hook's lambda can use it without a capture. It outlives the test, which is
    // why it is cleared before use.
    static std::vector<std::string> calls;
    calls.clear();
    transit_import.tacops_follow_move = [](dynamic*, region* from, region* to) {
        // A missing region arrives as null and is recorded as a dash. The region's name keeps its
        // trailing Z here, unlike in the log text.
        calls.push_back(std::string(from ? from->name() : "-") + ">" + (to ? to->name() : "-"));
    };
    dynamic* d = spawn(sol);
    transit_object_to_region(d, {0, 0, 0}, {1, 0, 0}, &regions[sol], &regions[vega]);
    EXPECT_EQ(calls, (std::vector<std::string>{"Sol>VegaZ"}));
}

TEST_F(Transit, JumpDestinationsByKindOfLocation) {
    struct row {
        const char* what;
        int location;  // in Sol; -1 none
        const char* name;
        int expected_region;  // -1: it stays in Sol
    };
    const row rows[] = {
        {"a jump point: its first link", gate_to_vega, nullptr, vega},
        {"several links, only one: the home region", gate_several, nullptr, bare},
        {"a jump point without links: nothing", gate_dead, nullptr, -1},
        {"a planet: nothing", planet, nullptr, -1},
        {"a field site: nothing", other_kind, nullptr, -1},
        {"no location, a name", -1, "Bare", bare},
        {"no location, no name: nulspace", -1, nullptr, nul},
        {"no location, an unknown name: nothing", -1, "Nowhere", -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        dynamic* d = spawn(sol);
        // Home is Bare, which no gate links to, so an arrival there proves the fallback to the
        // home region and not a followed link.
        d->home_region = region_handle(bare);
        // A location, when given, decides the destination; the name matters in the rows that pass
        // null for the location.
        transit_jump(d, r.location >= 0 ? at(sol, r.location) : nullptr, r.name);
        // A jump that leads nowhere must leave the object listed in Sol, so -1 is checked as Sol.
        const int expected = r.expected_region < 0 ? sol : r.expected_region;
        EXPECT_TRUE(listed(expected, d));
    }
    // Through the gate of id 0 the object arrives beside the other end, facing
    // away from it; the gate's kind flashes the screen.
    dynamic* d = spawn(sol);
    // The player stands in the arrival region here, whereas no player exists during the rows
    // above.
    transit_test_player = spawn(vega);
    transit_jump(d, at(sol, gate_to_vega), nullptr);
    // The position of Vega's gate with id 0, as set up in the fixture.
    const vec3d gate{500000, 0, 0};
    const double off = distance(d->position, gate);
    // The arrival distance must lie between 15000 and 45000, close to the gate but clear of it.
    EXPECT_GT(off, 15000);
    EXPECT_LT(off, 30000 * 1.5);
    // Axis 0 points ahead, so if one step forward increases the distance, the object faces away
    // from the gate.
    EXPECT_GT(distance(vec3d_add(d->position, d->transform.axis(0)), gate), off);
    EXPECT_EQ(transit_test_flashes.back(), "1");
}

TEST_F(Transit, ThePlayersArrivalTexts) {
    struct row {
        const char* what;
        int location;
        const char* name;
        std::vector<std::string> posts;
    };
    const row rows[] = {
        {"nulspace", -1, nullptr, {"2:TRANSIT_IN_NULLSPACE1:750:15", "2:TRANSIT_IN_NULLSPACE2:750:15"}},
        {"the same region", -1, "Sol", {"0:TRANSIT_STILL_IN_OLD_REGION:1000:15"}},
        {"another region",
         gate_to_vega,
         nullptr,
         {"0:ZRV82CNO:1000:15", "0:Vega System/Vega...:1000:15", "0:TRANSIT_QUAD_PREFIX Rim TRANSIT_QUAD_POSTFIX:1000:15"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The posts pile up in a global list, so it is emptied before each row.
        qvtest::radio_posts.clear();
        // Each row starts with a new player in Sol, because the jump of the previous row may have
        // moved the old one.
        transit_test_player = spawn(sol);
        transit_jump(transit_test_player, r.location >= 0 ? at(sol, r.location) : nullptr, r.name);
        // Compares the whole list, so an extra, missing or reordered text fails. In the last row,
        // "Vega System" and "Rim" come from the second and fifth names of the region, and "Vega"
        // from the first without its Z.
        EXPECT_EQ(qvtest::radio_posts, r.posts);
    }
}

TEST_F(Transit, AProbesLastJumpLeavesItDerelict) {
    objdef_table[probe_class].class_type = 12;
    craft_record& carrier = craft_records[0];
    carrier.slot_state = slot_in_space;
    // Ties the probe to its carrier: the jump count is kept in this slot and not in the probe, and
    // is found through the object handle set below.
    probe_slot& slot = carrier.probes[0];
    slot.item = 198;  // four jumps
    dynamic* probe = spawn(sol);
    slot.object = head_handle(probe);
    // Two of the four jumps are already used, so the next one is harmless and the one after it is
    // the last.
    slot.jumps = 2;
    transit_jump(probe, at(sol, gate_to_vega), nullptr);
    EXPECT_EQ(V(slot.jumps), 3);
    EXPECT_EQ(V(probe->state), 14);
    EXPECT_EQ(V(probe->expiry), 0);
    // After the third jump the probe is still usable: no expiry is set and it is not derelict.
    EXPECT_FALSE(probe->derelict);
    // Index 1 in Vega is the gate back to Sol, so the last jump runs through a real link.
    transit_jump(probe, at(vega, 1), nullptr);
    EXPECT_EQ(V(slot.jumps), 4);
    EXPECT_NE(V(probe->expiry), 0);  // it expires
    EXPECT_TRUE(probe->derelict);
    EXPECT_EQ(qvtest::radio_posts.back(), "4:ZRV82KNO:500:15");
    // craft_records is global, so the slot is emptied and the carrier put back aboard for the
    // tests that follow.
    slot = probe_slot{};
    carrier.slot_state = slot_aboard;
}

TEST_F(Transit, HyperspaceRefusalsInOrder) {
    GAMER_CLASS& g = make_gamer();
    craft_record& carrier = craft_records[0];
    carrier.region = region_handle(sol);
    // The carrier is linked into Sol as a real object, so that the checks below can show whether
    // it stays there or leaves.
    regions[sol].add_dynamic(&carrier, nullptr);
    carrier.life = life_active;
    carrier.flags = object_placed | object_is_dynamic;
    transit_test_player = &carrier;
    PERSON_CLASS officers[8];
    // Slot 4 is the navigator and slot 7 the engineer. The gamer stores handles to these local
    // objects, which is why they are cleared again at the end.
    for (int slot : {4, 7}) {
        officers[slot].init(slot, false);
        *g.person_slot(slot) = officers[slot].handle();
    }
    struct row {
        const char* what;
        std::function<void()> change;
        std::string post;
    };
    // The rows build on each other: each change repairs the fault of the row before and leaves or
    // adds the next one. They must run in this order, since a refusal shows just the first failed
    // check. Skill 74 is refused and 75 passes.
    const row rows[] = {
        {"no drive", [] {}, "0:TRANSIT_MISSING_HSD:500:15"},
        {"the navigator dead", [&] { g.items[435] = 1; officers[4].state = 0; }, "0:TRANSIT_NEED_NO:500:15"},
        {"the navigator off station", [&] { officers[4].state = person_active; }, "0:TRANSIT_NO_OFFSTATION:500:15"},
        {"the engineer dead", [&] { officers[4].duty = duty_code::on_station; officers[7].state = 0; },
         "0:TRANSIT_NEED_RE:500:15"},
        {"the engineer off station", [&] { officers[7].state = person_active; }, "0:TRANSIT_RE_OFFSTATION:500:15"},
        {"the engineer unskilled", [&] { officers[7].duty = duty_code::on_station; officers[7].skill = 74; },
         "7:ZRV98XRE:500:15"},
        {"the drive recharging", [&] { officers[7].skill = 75; carrier.jump_countdown_ms = 100; }, "7:ZRV98YRE:500:15"},
        {"no navigation target", [&] { carrier.jump_countdown_ms = 0; }, "4:TRANSIT_HSD_NOT_SET:1100:15"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        r.change();
        qvtest::radio_posts.clear();
        transit_hyperspace_request();
        // Exactly one text is posted for each refusal, and the carrier has not moved.
        EXPECT_EQ(qvtest::radio_posts, std::vector<std::string>{r.post});
        EXPECT_TRUE(listed(sol, &carrier));
    }
    // Everything in order: the carrier jumps to the named region + "Z".
    std::strcpy(g.nav_target, "VEGA");
    transit_hyperspace_request();
    EXPECT_TRUE(listed(vega, &carrier));
    // A completed jump clears the navigation target, so another request needs a new one.
    EXPECT_EQ(g.nav_target[0], 0);
    EXPECT_EQ(qvtest::radio_posts.back(), "4:ZRV82PNO:2000:15");
    // The carrier is an element of craft_records and not a separate allocation, so it is unlinked
    // by hand and not deleted.
    regions[vega].remove_dynamic(&carrier, false);
    for (int slot : {4, 7}) *g.person_slot(slot) = {};
}

TEST_F(Transit, TheArrivalVoiceAndTheAltitudeCeiling) {
    craft_record& carrier = craft_records[0];
    transit_test_player = &carrier;
    // The voice steps through warning_state: the first call takes 1 to 2 with maneuver 5, and the
    // second takes 2 to 0 with maneuver 2.
    carrier.warning_state = 1;
    transit_arrival_voice(carrier);
    EXPECT_EQ(carrier.warning_state, 2);
    EXPECT_EQ(carrier.maneuver, 5);
    EXPECT_EQ(qvtest::radio_posts.back(), "2:ZRV81LFO:1000:15");
    transit_arrival_voice(carrier);
    EXPECT_EQ(carrier.warning_state, 0);
    EXPECT_EQ(carrier.maneuver, 2);
    EXPECT_EQ(qvtest::radio_posts.back(), "2:ZRV81MFO:500:15");

    struct row {
        int class_type;
        float height;
        float ceiling;
    };
    // Types 22, 20 and 24 get 85 percent of height_high: 10000 gives 8500 and 5000 gives 4250.
    // Type 21 gets 4267.2 despite its height of 10000. Type 22 at 4000 gets 4267.2 too, not 3400.
    // The 4250 of type 24 lies below 4267.2, so that value is no general lower limit.
    for (const row& r : {row{22, 10000, 8500}, row{20, 10000, 8500}, row{24, 5000, 4250}, row{21, 10000, 4267.2f},
                         row{22, 4000, 4267.2f}}) {
        // The shared definition is changed for each row before the object is made, because the
        // ceiling depends on the class data.
        objdef_table[plain_class].class_type = int16_t(r.class_type);
        objdef_table[plain_class].height_high = r.height;
        dynamic* d = make(plain_class);
        EXPECT_FLOAT_EQ(d->max_altitude(), r.ceiling) << r.class_type << " " << r.height;
        // The object never enters a region, so it is deleted here.
        delete d;
    }
}

}  // namespace
