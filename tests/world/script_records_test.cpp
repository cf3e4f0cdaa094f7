// Object scripts: the length of every record code and the walks that stop at
// a record reaching past the end; the builder's blocks, handlers and
// conditions landing where the walks expect them; target ids, the script
// flag words and the condition kinds on a small world.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "tests/world/world_fixture.h"
#include "world/craft_records.h"
#include "world/mission_objectives.h"
#include "world/script_builder.h"
#include "world/script_records.h"
#include "world/script_targets.h"

namespace {

// Pads the given bytes with 40 zeros, so the longest record measured here (25 bytes) still fits in
// the script and a zero length can only come from the code or the count. The zeros also serve as
// the high byte of any 16-bit count set later.
std::vector<uint8_t> record(std::initializer_list<uint8_t> bytes, size_t pad = 40) {
    std::vector<uint8_t> s(bytes);
    s.resize(s.size() + pad, 0);
    return s;
}

TEST(ScriptRecords, EveryCodeHasItsLength) {
    struct row {
        int code;
        size_t length;
    };
    // Fixed lengths of the navigation records, handler headers, actions and
    // conditions.
    const row fixed[] = {
        {6, 1},    {10, 15},  {12, 4},   {14, 3},   {15, 6},   {16, 22},  {17, 7},   {18, 3},   {19, 5},   {20, 3},
        {21, 5},   {22, 5},   {23, 6},   {24, 6},   {25, 5},   {26, 7},   {27, 7},   {28, 5},   {29, 5},   {30, 5},
        {33, 5},   {34, 5},   {35, 5},   {36, 5},   {37, 3},   {45, 1},   {50, 5},   {51, 3},   {52, 10},  {54, 7},
        {55, 3},   {56, 4},   {57, 3},   {58, 6},   {59, 6},   {61, 8},   {62, 1},   {63, 16},  {65, 4},   {66, 4},
        {67, 5},   {68, 5},   {69, 5},   {70, 2},   {71, 5},   {73, 7},   {74, 3},   {75, 4},   {80, 4},   {81, 3},
        {82, 3},   {83, 3},   {84, 4},   {89, 4},   {90, 4},   {98, 4},   {99, 5},   {100, 5},  {102, 7},  {103, 3},
        {105, 3},  {106, 2},  {107, 1},  {108, 2},  {109, 4},  {110, 4},  {111, 3},  {112, 5},  {113, 3},  {114, 11},
        {115, 3},  {117, 3},  {118, 5},  {119, 5},  {120, 7},  {121, 2},  {122, 3},  {123, 4},  {124, 10}, {125, 3},
        {126, 22}, {127, 1},  {128, 4},  {129, 5},  {130, 3},  {131, 4},  {132, 2},  {134, 2},  {135, 3},  {136, 21},
        {138, 2},  {139, 3},  {140, 11}, {141, 3},  {142, 3},  {143, 7},  {144, 3},  {145, 2},  {146, 4},  {157, 8},
        {158, 8},  {162, 1},  {163, 3},
    };
    for (const row& c : fixed) {
        const auto s = record({uint8_t(c.code)});
        EXPECT_EQ(script_record_length(s, 0), c.length) << c.code;
    }
    // Every code outside the tables ends the walk, and so does the end record.
    for (int code : {0, 1, 4, 7, 9, 11, 13, 38, 44, 46, 53, 72, 101, 147, 156, 159, 161, 164, 220, 221, 222, 255}) {
        // A length of 0 is how script_record_length says the walk has to stop, so an unknown code
        // cannot be told apart from the end record.
        const auto s = record({uint8_t(code)});
        EXPECT_EQ(script_record_length(s, 0), 0u) << code;
    }
    // Counted records: n = 2 (and a negative count ends the walk).
    const row counted[] = {{31, 25}, {32, 25}, {47, 13}, {48, 13}, {49, 15}, {60, 25}, {64, 13}, {137, 11}};
    // Byte offset of the count inside each record, in step with the rows of counted, so a row
    // added there needs its offset added here.
    const size_t count_at[] = {11, 11, 3, 3, 5, 11, 7, 1};
    for (size_t i = 0; i < std::size(counted); ++i) {
        auto s = record({uint8_t(counted[i].code)});
        s[count_at[i]] = 2;
        EXPECT_EQ(script_record_length(s, 0), counted[i].length) << counted[i].code;
        // The count is a signed little-endian 16-bit value. Setting its high byte to 0x80 turns 2
        // into 0x8002, which reads as -32766.
        s[count_at[i] + 1] = 0x80;
        EXPECT_EQ(script_record_length(s, 0), 0u) << counted[i].code;
    }
    // The start record by its placement kind.
    const row starts[] = {{8, 14}, {9, 24}, {10, 20}, {11, 6}, {12, 13}, {7, 1}, {13, 1}};
    for (const row& c : starts) {
        const auto s = record({5, 0, 0, 0, 0, uint8_t(c.code)});
        EXPECT_EQ(script_record_length(s, 0), c.length) << "placement " << c.code;
    }
}

TEST(ScriptRecords, WalksStopAtTheEndAndNeverLeaveTheScript) {
    // signal (7 bytes), flee, end.
    const std::vector<uint8_t> s = {102, 1, 0, 0, 0, 0, 0, 62, 0xDD};
    EXPECT_EQ(script_next_record(s, 0), 7);
    EXPECT_EQ(script_next_record(s, 7), 8);
    EXPECT_EQ(script_next_record(s, 8), -1);
    // A record that reaches past the end counts as the end record, and so
    // does a counted record whose count lies outside the script.
    for (const std::vector<uint8_t>& cut : {std::vector<uint8_t>{102, 1, 0}, std::vector<uint8_t>{47, 0, 0, 5},
                                            std::vector<uint8_t>{137, 1, 0, 1, 0, 1}}) {
        EXPECT_EQ(script_record_length(cut, 0), 0u);
        EXPECT_EQ(script_next_record(cut, 0), -1);
    }
    // No objective block before an invalid code, however many follow it.
    EXPECT_EQ(script_find_objective_block(std::vector<uint8_t>{62, 3, 19, 0, 0, 6, 0}), -1);
    EXPECT_EQ(script_find_objective_block(std::vector<uint8_t>{}), -1);
    EXPECT_EQ(script_find_objective_block(std::vector<uint8_t>{62, 45, 19, 0, 0, 6, 0, 0xDD}), 2);
}

TEST(ScriptBuilder, LengthsLandWhereTheWalksGo) {
    script_builder b;
    // The script is laid out so that every offset below can be worked out by hand; adding or
    // dropping a record here shifts those offsets and the record count of 17.
    b.start(0, placement_random).nav(14, {2049}).nav_end();
    b.block(0).handler(script_code::on_user_event, {7}).action("signal", {8, 0});
    b.if_(27, 4096, 50).action("flag1", {1, 4096}).else_().action("flee").end_if();
    b.handler(script_code::on_destroyed, {4096}).action("patrol", {3});
    // After the target 4096 the operands of add_store go in pairs, here 2 with 10 and 3 with 11.
    // The "odd store list" case further down leaves half a pair.
    b.separator().block(5).handler(script_code::on_start).action("add_store", {4096, 2, 10, 3, 11});
    b.detect_filter(false, 0, 0, {2048}, {}, {7}, {});
    auto s = b.finish();
    ASSERT_TRUE(s) << b.error();
    // The builder's output has no end record, so the test appends one. This has to come before the
    // span is taken, since push_back may reallocate the vector and leave the span dangling.
    s->push_back(0xDD);
    const std::span<const uint8_t> v(*s);

    ASSERT_EQ(script_find_start(v), 0);
    const long block = script_find_objective_block(v);
    // The start record takes 6 bytes for this placement, the navigation record 3 and its end 1,
    // which puts the block at offset 10.
    ASSERT_EQ(block, 6 + 3 + 1);
    // Block 0 skips to the separator before block 5.
    const long after = block + script_i16(v, size_t(block) + 3) - 1;
    EXPECT_EQ((*s)[size_t(after)], script_code::separator);
    EXPECT_EQ((*s)[size_t(after) + 1], script_code::objective_block);
    // The first handler's length reaches the second handler.
    const size_t h1 = size_t(block) + 5;
    const size_t h2 = h1 + 1 + size_t(script_i16(v, h1 + 1));
    EXPECT_EQ((*s)[h2], script_code::on_destroyed);
    // The condition covers the then part with its skip; the skip the else.
    const size_t cond = h1 + 5 + 7;
    ASSERT_EQ((*s)[cond], script_code::if_holds);
    const size_t skip = cond + 8 + size_t(script_i16(v, cond + 6)) - 3;
    ASSERT_EQ((*s)[skip], script_code::skip);
    // The skip is counted from its own end. Flee is the last action of the handler, so leaving the
    // else part lands directly on the second handler.
    EXPECT_EQ(skip + 3 + size_t(script_i16(v, skip + 1)), h2);
    // The last block runs to the end record; the walk covers every record.
    const long block5 = after + 1;
    // For the last block the end record takes the place of the separator in the length, so the
    // same sum gives the index of the 0xDD byte.
    EXPECT_EQ(size_t(block5 + script_i16(v, size_t(block5) + 3) - 1), s->size() - 1);
    long n = 0, at = 0;
    for (; at >= 0 && (*s)[size_t(at)] != 0xDD; at = script_next_record(v, size_t(at))) ++n;
    EXPECT_EQ(at, long(s->size() - 1));
    // Seventeen records: start, navigation and its end; block, handler, signal, condition, flag1,
    // skip, flee; the destroyed handler and patrol; separator, block, start handler, add_store and
    // the filter. Closing the condition adds no record of its own.
    EXPECT_EQ(n, 17);
    EXPECT_EQ(script_record_length(v, s->size() - 26), 25u);  // the filter header, four entries of two

    struct bad {
        const char* what;
        std::function<void(script_builder&)> build;
    };
    // The build calls report nothing themselves. A fault is kept until finish(), which then
    // returns no script and leaves a text in error(). Each case gets a fresh builder, so one fault
    // cannot stand in for another.
    const bad faults[] = {
        {"unknown action", [](script_builder& x) { x.action("warp"); }},
        {"operand out of range", [](script_builder& x) { x.action("flag1", {256, 0}); }},
        {"too few operands", [](script_builder& x) { x.action("signal", {1}); }},
        {"too many operands", [](script_builder& x) { x.action("flee", {1}); }},
        {"odd store list", [](script_builder& x) { x.action("add_store", {4096, 1}); }},
        {"open condition", [](script_builder& x) { x.block(0).handler(20).if_(3, 1); }},
        {"else without if", [](script_builder& x) { x.else_(); }},
        {"bad placement", [](script_builder& x) { x.start(0, 13); }},
        {"bad handler", [](script_builder& x) { x.handler(31); }},
    };
    for (const bad& c : faults) {
        script_builder x;
        c.build(x);
        EXPECT_FALSE(x.finish()) << c.what;
        EXPECT_NE(x.error(), "") << c.what;
    }
}

// Two objects share one region, self (2048) and other (2049), while far (2050) sits in a second
// region. That lets the tests tell lookups that cross regions from conditions that need both
// objects in the same one.
class ScriptTargets : public qvtest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        load(space);
        load(other_space);
        // The flag words are global and outlive a test, and the flag test expects the first word
        // to start at zero.
        script_flags.fill(0);
        self = add(space, 2048);
        other = add(space, 2049);
        far = add(other_space, 2050);
        far->script_id_alt = 4100;
        far->position.x = 5000;
    }
    void TearDown() override {
        mission_objectives_free();
        // The import table is global too. Clearing it keeps a player_craft callback that returns
        // one of this test's objects from being called by a later test.
        dynamics_import = {};
        WorldFixture::TearDown();
    }
    dynamic* add(int r, int id) {
        dynamic* d = make(plain_class);
        d->script_id_main = int16_t(id);
        // The radius enters the distance conditions: two objects of radius 10 whose centres are 25
        // apart have a gap of 5.
        d->radius = 10;
        regions[r].add_dynamic(d, nullptr);
        return d;
    }
    dynamic* self = nullptr;
    dynamic* other = nullptr;
    dynamic* far = nullptr;
};

TEST_F(ScriptTargets, IdsResolveAndUnknownIdsAreLoggedPerResolution) {
    // These links are what the relative ids go through: 4118 is expected to give far and 4120
    // other. No link is set for 4119, so it fails.
    self->home = head_handle(far);
    self->target = head_handle(other);
    struct row {
        int id;
        object_head* expected;
    };
    start_log();
    // Id 3000 appears twice on purpose, because the log count below needs two failures of the same
    // id. Id 4122 fails here and resolves to far only once far is marked derelict.
    for (const row& c : {row{0, nullptr}, row{4096, self}, row{2049, other}, row{2050, far}, row{4100, far},
                         row{4118, far}, row{4120, other}, row{4119, nullptr}, row{4097, self}, row{3000, nullptr},
                         row{3000, nullptr}, row{4122, nullptr}, row{1500, nullptr}}) {
        EXPECT_EQ(script_resolve_target(self, c.id), c.expected) << c.id;
    }
    far->derelict = 1;
    EXPECT_EQ(script_resolve_dynamic(self, 4122), far);
    const std::string log = stop_log();
    // Id 0 is silent; every failed resolution writes its own line.
    EXPECT_EQ(log.find("locate id 0\n"), std::string::npos);
    size_t lines = 0;
    for (size_t at = log.find("failed to locate id 3000"); at != std::string::npos;
         at = log.find("failed to locate id 3000", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(log.find("SCRIPT ERROR: "), std::string::npos);
    EXPECT_NE(log.find("failed to locate id 4119"), std::string::npos);

    EXPECT_TRUE(region_has_mission_id(&regions[space], 2049));
    EXPECT_FALSE(region_has_mission_id(&regions[space], 2050));
    EXPECT_EQ(region_location_id(&regions[space], other), 2049);
    EXPECT_EQ(region_location_id(&regions[space], nullptr), -1);
}

TEST_F(ScriptTargets, FlagWordsByMissionIdAndThroughTheirObjects) {
    script_flags_set(flag_seen | flag_1, 2049);
    script_flags_set(flag_seen, 4096);  // outside the range: nothing
    script_flags_set(flag_seen, 2047);
    // The test returns the bits of the word that are in the mask, not a yes or no, so a full mask
    // reads back the whole word.
    EXPECT_EQ(script_flags_test(0xffffffff, 2049), flag_seen | flag_1);
    EXPECT_EQ(script_flags_test(flag_seen, 4096), 0u);
    // Id 2047 is just below the first mission id used here, so a zero first word shows that the
    // write was dropped rather than moved into range.
    EXPECT_EQ(script_flags[0], 0u);
    // Self (4096) reaches its own word through its mission id 2048.
    script_flags_set_for(flag_docked, self, 4096);
    EXPECT_EQ(script_flags_test(flag_docked, 2048), flag_docked);
    EXPECT_EQ(script_flags_test_for(flag_docked, self, 4096), flag_docked);
    script_flags_clear_for(flag_docked, self, 4096);
    EXPECT_EQ(script_flags[0], 0u);
    // An object without a mission id has no word.
    self->script_id_main = 0;
    script_flags_set_for(flag_sos, self, 4096);
    EXPECT_EQ(script_flags_test_for(flag_sos, self, 4096), 0u);
}

TEST_F(ScriptTargets, ConditionKinds) {
    make_gamer();
    gamer->points = 40;
    gamer->rank = 2;
    // A career of -1 matches nothing, not even a condition asking for -1, as the row for kind 35
    // expects.
    gamer->career = -1;
    other->condition = 50;
    other->attack_announced = 1;
    script_flags_set(flag_crippled, 2049);
    script_flags_set(0x4000, 2049);
    script_flags_set(flag_landed, 2049);
    mission_objective objective;
    objective.key = 9;
    mission_objectives_set({objective});
    far->tow_target = head_handle(other);
    other->towed_by = head_handle(far);
    // The gap to self becomes 25 - 10 - 10 = 5, the limit that the distance rows probe from both
    // sides.
    other->position.x = 25;
    struct row {
        int kind;
        int16_t a1, a2;
        bool holds;
    };
    // Several rows pin down a boundary. Kind 27 holds when the condition value, 50, is at or below
    // the operand, and kind 29 when the points reach it. Kind 24 takes a distance of 0 as "same
    // region, however far", so 2049 passes and 2050 fails. Kind 23 holds for an id that resolves
    // to nothing. Kinds 1 and 32 fail here because this test has not yet installed a player craft.
    const row table[] = {
        {3, 9, 0, true},        {3, 8, 0, false},      {8, 2049, 0, true},     {4, 2049, 0, false},
        {18, 2049, 0, true},    {31, 2049, 0, false},  {34, 2049, 0, true},    {19, 2050, 1, true},
        {19, 2050, 0, false},   {20, 2049, 0, true},   {21, 2049, 2050, true}, {21, 2049, 2048, false},
        {20, 2048, 0, false},   {22, 2049, 1, false},  {23, 3000, 0, true},    {24, 2049, 0, true},
        {24, 2049, 5, true},    {24, 2049, 4, false},  {24, 2050, 0, false},   {26, 2049, 0, true},
        {26, 2048, 0, false},   {27, 2049, 50, true},  {27, 2049, 49, false},  {27, 2049, 51, true},
        {28, 0, 0, false},      {29, 40, 0, true},     {29, 41, 0, false},     {30, 2, 0, true},
        {35, -1, 0, false},     {32, 0, 0, false},     {1, 0, 0, false},       {36, 0, 0, false},
        {-1, 0, 0, false},
    };
    for (const row& c : table)
        EXPECT_EQ(script_condition_holds(self, c.kind, c.a1, c.a2), c.holds)
            << "kind " << c.kind << " (" << c.a1 << ", " << c.a2 << ")";
    // The player craft: kinds 1, 2, 32 and 33.
    static dynamic* player = nullptr;
    player = other;
    dynamics_import.player_craft = [] { return player; };
    other->race = 4;
    // The gap to the player is 5, so kind 1 accepts a limit of 5 and refuses 4, while kind 2 needs
    // at least 6.
    EXPECT_TRUE(script_condition_holds(self, 1, 0, 5));
    EXPECT_FALSE(script_condition_holds(self, 1, 0, 4));
    EXPECT_TRUE(script_condition_holds(self, 2, 0, 6));
    EXPECT_FALSE(script_condition_holds(self, 2, 0, 5));  // kind 2 is strictly closer
    EXPECT_TRUE(script_condition_holds(self, 32, 4, 0));
    // Far is in the other region, so the player does not count as near it.
    EXPECT_FALSE(script_condition_holds(far, 1, 0, 0));
}

}  // namespace
