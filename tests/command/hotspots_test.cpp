// The cockpit hotspot tables: their sizes and end records, the gates of the
// flags and lamp kinds, the rectangles at a scaled screen, the table chosen
// for the player's craft.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

// Pins the literal contents of the hotspot tables and the decisions made from them: whether a
// record is usable, whether it contains a point, and which table and gates the player's craft
// yields. The table tests view the global, writable tables through spans, so a test that writes to
// one has to see it restored. The gate tests mostly fill hotspot_gates by hand and need no craft,
// while HotspotPlayer builds the craft records and lets hotspot_gates_now fill the same struct.
// Both fixtures install global hooks in SetUp and clear them in TearDown, since the hooks lead
// back to data of the test.
struct table_case {
    const char* name;
    std::span<hotspot> rows;
    size_t records;  // without the end record
    // Zero for each table but tacops, whose end record carries 0x1.
    uint32_t end_flags;
};

// Views the live table, not a copy, and includes its end record, so callers have to skip or expect
// that last row.
std::span<hotspot> all(auto& table) { return {table.data(), table.size()}; }

// Returns the first row with the id, as a pointer into the table itself, or null. End records have
// id 0, as some lookups might, so their kind is tested too.
const hotspot* find(std::span<hotspot> rows, int id) {
    for (const hotspot& h : rows)
        if (h.id == id && h.kind != hotspot_end) return &h;
    return nullptr;
}

TEST(HotspotTables, CountsAndEndRecords) {
    const table_case cases[] = {
        {"carrier", all(hotspots_carrier), 102, 0}, {"fighter", all(hotspots_fighter), 36, 0},
        {"shuttle", all(hotspots_shuttle), 29, 0},  {"vehicle", all(hotspots_vehicle), 36, 0},
        {"on foot", all(hotspots_on_foot), 1, 0},   {"tacops", all(hotspots_tacops), 103, 0x1},
    };
    for (const table_case& c : cases) {
        // Fatal on a mismatch, because records is used as an index below: a shorter table would be
        // read past its end.
        ASSERT_EQ(c.rows.size(), c.records + 1) << c.name;
        for (size_t i = 0; i < c.records; ++i) {
            // An end kind in the middle would hide the rows after it from any walk that stops at
            // the end record.
            EXPECT_NE(c.rows[i].kind, hotspot_end) << c.name << " row " << i;
            EXPECT_GE(c.rows[i].id, 1) << c.name << " row " << i;
            EXPECT_LE(c.rows[i].id, 174) << c.name << " row " << i;
        }
        // hotspot_table_for_player hands out a bare pointer without a length, so this record is
        // what marks the end of the rows.
        const hotspot& end = c.rows[c.records];
        EXPECT_EQ(end.kind, hotspot_end) << c.name;
        // The OR is zero only if all five fields are zero, so one check covers them.
        EXPECT_EQ(end.id | end.x0 | end.y0 | end.x1 | end.height, 0) << c.name;
        EXPECT_EQ(end.flags, c.end_flags) << c.name;
        EXPECT_EQ(end.tooltip, nullptr) << c.name;
    }
}

TEST(HotspotTables, RowsWhereTheLayoutPutsThem) {
    struct row_case {
        std::span<hotspot> rows;
        size_t row;
        // Fields run kind, id, x0, y0, x1, height, flags, tooltip. There is no y1: the first case
        // is id 39 from x 1 to 55, starting at y 112 and 12 high.
        hotspot expected;
    };
    const row_case cases[] = {
        {all(hotspots_carrier), 0, {0, 39, 1, 112, 55, 12, 0x2, " Nuclear Reactor Output Level "}},
        {all(hotspots_carrier), 12, {0, 34, 1, 170, 30, 141, 0x2, nullptr}},
        {all(hotspots_carrier), 20, {4, 110, 62, 290, 69, 9, 0x2, nullptr}},
        {all(hotspots_carrier), 49, {5, 139, 170, 277, 177, 9, 0x2, nullptr}},
        {all(hotspots_carrier), 50, {6, 52, 572, 295, 580, 8, 0x1, nullptr}},
        {all(hotspots_carrier), 81, {7, 83, 422, 276, 430, 8, 0x1, nullptr}},
        {all(hotspots_carrier), 90, {20, 164, 197, 461, 215, 13, 0x8, " Probe Link System "}},
        {all(hotspots_carrier), 101, {12, 102, 442, 344, 639, 135, 0, " Visual Data Display "}},
        {all(hotspots_fighter), 16, {22, 166, 423, 367, 441, 13, 0x20, " System Status Relay "}},
        {all(hotspots_fighter), 35, {4, 119, 170, 295, 177, 9, 0x2, nullptr}},
        {all(hotspots_shuttle), 28, {0, 150, 0, 0, 639, 12, 0, " Commlink "}},
        {all(hotspots_vehicle), 10, {15, 159, 201, 364, 219, 13, 0x10, " Air Targets "}},
        {all(hotspots_vehicle), 25, {0, 50, 403, 326, 426, 11, 0x2000004, " AutoPilot "}},
        {all(hotspots_on_foot), 0, {0, 174, 584, 310, 639, 12, 0x41, " Diagnostics Menu "}},
        {all(hotspots_tacops), 4, {0, 5, 1, 410, 61, 12, 0x10000, " Access Perscan  Computer "}},
        {all(hotspots_tacops), 9, {0, 10, 1, 340, 61, 12, 0x10000, " Leave Tacops "}},
        {all(hotspots_tacops), 76, {8, 84, 572, 356, 581, 9, 0x481, nullptr}},
        {all(hotspots_tacops), 77, {8, 85, 562, 356, 574, 9, 0x481, nullptr}},
        {all(hotspots_tacops), 79, {8, 87, 542, 356, 554, 9, 0x481, nullptr}},
        {all(hotspots_tacops), 80, {8, 88, 532, 356, 541, 9, 0x481, nullptr}},
        {all(hotspots_tacops), 101, {9, 149, 482, 370, 491, 9, 0x481, nullptr}},
        {all(hotspots_tacops), 102, {0, 157, 500, 439, 639, 11, 0x1, " Hyperion Subspace Device"}},
    };
    // Rows are addressed by position, not by id, so inserting or reordering a record fails here
    // even if its fields are unchanged.
    for (const row_case& c : cases) {
        const hotspot& h = c.rows[c.row];
        const hotspot& e = c.expected;
        SCOPED_TRACE("row " + std::to_string(c.row) + " id " + std::to_string(e.id));
        EXPECT_EQ(h.kind, e.kind);
        EXPECT_EQ(h.id, e.id);
        EXPECT_EQ(h.x0, e.x0);
        EXPECT_EQ(h.y0, e.y0);
        EXPECT_EQ(h.x1, e.x1);
        EXPECT_EQ(h.height, e.height);
        EXPECT_EQ(h.flags, e.flags);
        // A null tooltip is a valid value and is compared as such; the text comparison runs only
        // when a text is expected, and the fatal check keeps a null from being reported as a mere
        // mismatch.
        if (e.tooltip) {
            ASSERT_NE(h.tooltip, nullptr);
            EXPECT_STREQ(h.tooltip, e.tooltip);
        } else {
            EXPECT_EQ(h.tooltip, nullptr);
        }
    }
    // A ground vehicle has no space-targets button.
    EXPECT_EQ(find(all(hotspots_vehicle), 158), nullptr);
    // Shows that the lookup does find id 158 where it exists, which gives the null for the vehicle
    // table its meaning.
    EXPECT_NE(find(all(hotspots_fighter), 158), nullptr);
}

TEST(HotspotTables, ResetPutsBackWhatTheHudRewrote) {
    hotspot* emd = &hotspots_carrier[17];
    // Guards the hard-coded row 17: if the rows have moved, the test stops before it writes to
    // another record.
    ASSERT_EQ(emd->id, 47);
    // Both values differ from the table's own 348 and 11, so a reset that does nothing is caught.
    // The reset also leaves the shared table as the other tests expect it.
    emd->x0 = 300;
    emd->height = 13;
    hotspot_tables_reset();
    EXPECT_EQ(emd->x0, 348);
    EXPECT_EQ(emd->height, 11);
}

// Every gate open: the flag tests pass for any record.
hotspot_gates all_open() {
    hotspot_gates g;
    g.test_mode = true;
    g.network_client = false;
    g.class_flags = 0x20;
    g.moves = g.nav_on = g.radar_on = g.vdd_on = g.carrier_in_use = true;
    g.cloak = g.emd = g.guns = g.pods = g.mines = g.turrets = true;
    g.commander = true;
    // One mode cannot satisfy every tacops bit. Mode 1 opens 0x10000 and 0x20000; the bits that
    // need mode 2, 3 or 4 are set up by the caller.
    g.tacops_mode = 1;
    g.not_last_group_slot = true;
    // With 16 of each, the lamp indices 0 to 15 are all in range.
    g.fc_count = g.sc_count = g.oc_count = 16;
    g.strip_flags = 0x1F;
    g.mine_lamps = 1;
    return g;
}

TEST(HotspotGates, EachFlagClosesOnItsOwnCondition) {
    struct gate_case {
        uint32_t bit;
        // Changes the one field that the bit depends on. The lambdas capture nothing, so they
        // convert to this plain function pointer.
        void (*close)(hotspot_gates&);
    };
    const gate_case cases[] = {
        {0x40, [](hotspot_gates& g) { g.test_mode = false; }},
        {0x10000000, [](hotspot_gates& g) { g.network_client = true; }},
        {0x2000000, [](hotspot_gates& g) { g.class_flags = 0x1F; }},
        {0x200, [](hotspot_gates& g) { g.moves = false; }},
        {0x8, [](hotspot_gates& g) { g.nav_on = false; }},
        {0x10, [](hotspot_gates& g) { g.radar_on = false; }},
        {0x400, [](hotspot_gates& g) { g.carrier_in_use = false; }},
        {0x800, [](hotspot_gates& g) { g.cloak = false; }},
        {0x1000, [](hotspot_gates& g) { g.emd = false; }},
        {0x2000, [](hotspot_gates& g) { g.guns = false; }},
        {0x8000, [](hotspot_gates& g) { g.pods = false; }},
        {0x4000000, [](hotspot_gates& g) { g.mines = false; }},
        {0x4000, [](hotspot_gates& g) { g.turrets = false; }},
        {0x80, [](hotspot_gates& g) { g.commander = false; }},
        {0x20, [](hotspot_gates& g) { g.vdd_on = false; }},
        {0x10000, [](hotspot_gates& g) { g.tacops_mode = 0; }},
        {0x20000, [](hotspot_gates& g) { g.tacops_mode = 2; }},
        {0x40000, [](hotspot_gates& g) { g.tacops_mode = 1; }},
        {0x80000, [](hotspot_gates& g) { g.tacops_mode = 4; }},
        {0x100000, [](hotspot_gates& g) { g.tacops_mode = 3; }},
        {0x8000000, [](hotspot_gates& g) { g.not_last_group_slot = false; }},
        {0x200000, [](hotspot_gates& g) { g.fc_count = 0; }},
        {0x400000, [](hotspot_gates& g) { g.sc_count = 0; }},
        {0x800000, [](hotspot_gates& g) { g.oc_count = 0; }},
    };
    for (const gate_case& c : cases) {
        SCOPED_TRACE(c.bit);
        // A plain button, so no lamp test interferes. The column bit rides along to show that it
        // does not affect the result.
        hotspot h{hotspot_button, 40, 0, 0, 10, 10, c.bit | hotspot_left_column, nullptr};
        hotspot_gates g = all_open();
        // These three bits each want their own mode, so it is set before the open check. For
        // 0x40000 the mode goes from 2, which passes, to 1, which does not.
        if (c.bit == 0x40000) g.tacops_mode = 2;
        if (c.bit == 0x80000) g.tacops_mode = 3;
        if (c.bit == 0x100000) g.tacops_mode = 4;
        // Checked before closing, so that the refusal below can only come from the field that
        // close changes.
        EXPECT_TRUE(hotspot_usable(h, g));
        c.close(g);
        EXPECT_FALSE(hotspot_usable(h, g));
        // Another record without the bit does not care.
        hotspot other = h;
        other.flags = hotspot_left_column;
        EXPECT_TRUE(hotspot_usable(other, g));
    }
    // The display, page and column bits are no gates.
    hotspot none{hotspot_button, 40, 0, 0, 10, 10, 0x1 | 0x2 | 0x4 | 0x1000000, nullptr};
    // Default gates suffice here, so these four bits pass without anything being switched on.
    EXPECT_TRUE(hotspot_usable(none, hotspot_gates{}));
}

TEST(HotspotGates, FleetCommandAnswersWhileTheLogIsOpen) {
    const hotspot* fleet = find(all(hotspots_tacops), 151);
    const hotspot* craft = find(all(hotspots_tacops), 51);
    // Both pointers are dereferenced below, so a missing id has to end the test here.
    ASSERT_TRUE(fleet && craft);
    hotspot_gates g;  // not the commander, the carrier aboard
    EXPECT_FALSE(hotspot_usable(*fleet, g));
    // The open log lets id 151 through although its flags still refuse it; id 51 stays refused
    // under the same gates.
    g.program_log = true;
    EXPECT_TRUE(hotspot_usable(*fleet, g));
    EXPECT_FALSE(hotspot_usable(*craft, g));  // the same flags, another id
    // The exception passes the flags, never the lamp kind's own test.
    hotspot lamp = *fleet;
    // The copy keeps the id and flags that have just passed, so the refusal comes from the new
    // kind alone.
    lamp.kind = hotspot_fc_lamp;
    EXPECT_FALSE(hotspot_usable(lamp, g));
}

// Kinds 4, 6, 7, 8 and 9 need strip bits 0x10, 0x01, 0x02, 0x04 and 0x08, and kind 5 needs mine
// lamps whatever the strip says. Kinds 6 to 8 also need their index below the count, counted from
// ids 52, 68 and 84: id 70 is index 2, refused with two SC, and id 99 is index 15, refused with
// fifteen OC.
TEST(HotspotGates, LampKindsByStripFlagsAndCounts) {
    struct lamp_case {
        int32_t kind, id;
        uint8_t strip, mines;
        int fc, sc, oc;
        bool usable;
    };
    const lamp_case cases[] = {
        {4, 110, 0x10, 0, 0, 0, 0, true},   {4, 110, 0x0F, 0, 0, 0, 0, false},
        {5, 130, 0x00, 1, 0, 0, 0, true},   {5, 130, 0x1F, 0, 0, 0, 0, false},
        {6, 52, 0x01, 0, 1, 0, 0, true},    {6, 53, 0x01, 0, 1, 0, 0, false},  // index 1, one FC
        {6, 67, 0x01, 0, 16, 0, 0, true},   {6, 52, 0x1E, 0, 16, 0, 0, false},
        {7, 68, 0x02, 0, 0, 2, 0, true},    {7, 70, 0x02, 0, 0, 2, 0, false},
        {8, 84, 0x04, 0, 0, 0, 1, true},    {8, 84, 0x03, 0, 0, 0, 1, false},
        {8, 99, 0x04, 0, 0, 0, 15, false},  {9, 140, 0x08, 0, 0, 0, 0, true},
        {9, 149, 0x17, 0, 0, 0, 0, false},  {0, 40, 0x00, 0, 0, 0, 0, true},
    };
    for (const lamp_case& c : cases) {
        // Flags are 0, so the flag gates pass and only the kind's own test decides.
        hotspot h{c.kind, c.id, 0, 0, 8, 8, 0, nullptr};
        hotspot_gates g;
        g.strip_flags = c.strip;
        g.mine_lamps = c.mines;
        g.fc_count = c.fc;
        g.sc_count = c.sc;
        g.oc_count = c.oc;
        EXPECT_EQ(hotspot_usable(h, g), c.usable) << "kind " << c.kind << " id " << c.id;
    }
}

class HotspotScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook holds the address of the member, not its value, so a test can change width or
        // height after SetUp and the next contains call sees it.
        scene_host_hooks.screen_width = &width;
        scene_host_hooks.screen_height = &height;
    }
    void TearDown() override {
        // The fixture object dies after each test, and a hook left set would point into freed
        // memory.
        scene_host_hooks.screen_width = nullptr;
        scene_host_hooks.screen_height = nullptr;
    }
    int width = 1024, height = 768;
};

TEST_F(HotspotScreen, ContainsIsInclusiveAtTheScaledEdges) {
    // 1024 / 640 = 1.6 and 768 / 480 = 1.6: x 584..639 -> 934..1022, y 310..322 -> 496..515.
    const hotspot h{hotspot_button, 51, 584, 310, 639, 12, 0x1, nullptr};
    struct point_case {
        int x, y;
        bool inside;
    };
    // Two opposite corners hit, then one pixel beyond each of the four edges misses while the
    // other coordinate stays inside.
    const point_case cases[] = {
        {934, 496, true},  {1022, 515, true}, {933, 500, false}, {1023, 500, false},
        {950, 495, false}, {950, 516, false}, {980, 505, true},
    };
    for (const point_case& c : cases) EXPECT_EQ(h.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    // Kind 1 scales only its corner: width 55 and height 12 stay pixels.
    const hotspot fixed{1, 51, 584, 310, 639, 12, 0, nullptr};
    // Width is 639 - 584 = 55, added unscaled to the scaled corner: the last hit is x 989, y 508,
    // and one pixel further on either axis misses.
    EXPECT_TRUE(fixed.contains(934 + 55, 496 + 12));
    EXPECT_FALSE(fixed.contains(934 + 56, 500));
    EXPECT_FALSE(fixed.contains(940, 496 + 13));
}

TEST_F(HotspotScreen, ContainsTruncatesAnOddScale) {
    width = 800;  // 1.25: 201 -> 251.25 -> 251, 219 -> 273.75 -> 273
    height = 600;  // 352 -> 440, 352 + 13 -> 456.25 -> 456
    const hotspot& space = hotspots_carrier[83];
    ASSERT_EQ(space.id, 158);
    EXPECT_TRUE(space.contains(251, 440));
    EXPECT_TRUE(space.contains(273, 456));
    EXPECT_FALSE(space.contains(250, 450));
    // Tells truncation from rounding: 273.75 rounded would be 274 and make this point a hit.
    EXPECT_FALSE(space.contains(274, 450));
    EXPECT_FALSE(space.contains(260, 457));
}

class HotspotPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test runs on records
        // that were not built.
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        player = nullptr;
        dynamics_import.player_craft = [] { return player; };
    }
    void TearDown() override {
        // The hook goes first, so that nothing can reach a craft through it while the records are
        // taken down.
        dynamics_import.player_craft = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
    }
    // Static so that the hook's captureless lambda can read it; SetUp sets it back to null, since
    // the value outlives each test.
    static inline dynamic* player = nullptr;
};

TEST_F(HotspotPlayer, TableByTheCraftKind) {
    // No craft gives no table, so callers have to be ready for null. Slots 49 and 66 below show
    // the same for craft of other kinds.
    EXPECT_EQ(hotspot_table_for_player(), nullptr);
    struct kind_case {
        int slot;
        hotspot* table;
    };
    const kind_case cases[] = {{0, hotspots_carrier.data()},
                               {1, hotspots_fighter.data()},
                               {17, hotspots_shuttle.data()},
                               {33, hotspots_vehicle.data()},
                               {49, nullptr},
                               {66, nullptr}};
    for (const kind_case& c : cases) {
        player = craft_record_at(c.slot);
        // Compares addresses: the result has to be the shared table itself, not a copy of it.
        EXPECT_EQ(hotspot_table_for_player(), c.table) << c.slot;
    }
    // The carrier byte is tested first.
    craft_record* both = craft_record_at(1);
    // Record 1 got the fighter table above, so with this byte added it answers to two kinds and
    // the order of the tests decides.
    both->kind_carrier = 1;
    player = both;
    EXPECT_EQ(hotspot_table_for_player(), hotspots_carrier.data());
    both->kind_carrier = 0;
}

TEST_F(HotspotPlayer, GatesReadTheDisplaysAndStripsOfThePlayersCraft) {
    craft_record& fighter = *craft_record_at(3);
    player = &fighter;
    // These accessors return references into the craft's state, so assigning to them sets what
    // hotspot_gates_now reads next.
    radar_display_on(fighter) = 0;
    hud_strip_flags(fighter) = 0x10;
    hud_mine_lamps(fighter) = 1;
    // A snapshot by value: later changes to the craft do not reach g until the function is called
    // again.
    const hotspot_gates g = hotspot_gates_now();
    EXPECT_TRUE(g.nav_on);
    EXPECT_FALSE(g.radar_on);
    EXPECT_TRUE(g.vdd_on);
    EXPECT_EQ(g.strip_flags, 0x10);
    EXPECT_EQ(g.mine_lamps, 1);
    EXPECT_TRUE(g.not_last_group_slot);
    EXPECT_FALSE(g.carrier_in_use);
    EXPECT_FALSE(hotspot_usable(hotspots_fighter[9], g));  // a radar button
    EXPECT_TRUE(hotspot_usable(hotspots_fighter[13], g));  // a navigation button
}

// The EMD button (id 47, flag 0x1000) is usable while the player's craft can
// use its electromagnetic disruptor: here a fighter whose asset has one.
TEST_F(HotspotPlayer, TheEmdButtonFollowsTheCraftsEmd) {
    objdef_table.assign(1, objdef{});
    objdef_table[0].class_type = 22;
    objdef_count = 1;
    auto bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
    std::memset(bytes.get(), 0, sizeof(GAMER_CLASS));
    // Only borrows the buffer that bytes owns, so the pointer has to be cleared before the test
    // returns.
    gamer = reinterpret_cast<GAMER_CLASS*>(bytes.get());
    AssetClass asset;
    // The handle leads to the local asset rather than to a copy, which is why the edits to
    // system_excludes below take effect at once.
    gamer->asset_cache = asset_class_handles.insert(&asset);
    craft_record& fighter = *craft_record_at(3);
    fighter.objdef = objdef_handle(0);
    fighter.life = life_active;
    fighter.condition = 100;
    player = &fighter;
    const hotspot* emd = find(all(hotspots_fighter), 47);
    ASSERT_NE(emd, nullptr);
    // Without this flag the button would ignore the EMD gate, and the usable checks below would
    // prove nothing.
    ASSERT_NE(emd->flags & 0x1000, 0u);

    hotspot_gates g = hotspot_gates_now();
    EXPECT_TRUE(g.emd);
    EXPECT_TRUE(hotspot_usable(*emd, g));
    asset.system_excludes = {2};  // no EMD fitted
    g = hotspot_gates_now();
    EXPECT_FALSE(g.emd);
    EXPECT_FALSE(hotspot_usable(*emd, g));
    // Fits the EMD again, so that the cloak is the only reason left for the gate to close.
    asset.system_excludes = {};
    fighter.cloak_state = cloak_on;  // fitted, but not usable while cloaked
    EXPECT_FALSE(hotspot_gates_now().emd);

    fighter.cloak_state = cloak_off;
    // The erase reads the handle through gamer, so it has to come before gamer is cleared, and
    // before the local asset goes out of scope.
    asset_class_handles.erase(gamer->asset_cache);
    gamer = nullptr;
    objdef_table.clear();
    objdef_count = 0;
}

}  // namespace
