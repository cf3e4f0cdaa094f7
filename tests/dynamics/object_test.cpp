// The object record: its constructed bytes, the member-wise copy, the two
// image layouts, the code texts, the predicates and the set-up helpers.
#include "dynamics/dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"

namespace {

// Byte offsets in these tests count from the address of the object_core part. Indexing up to
// sizeof(dynamic) from here therefore relies on that base sitting at the very start of a dynamic.
uint8_t* raw(object_core& record) { return reinterpret_cast<uint8_t*>(&record); }

// Every byte differs from its neighbours', so a byte moved, dropped or
// copied from the wrong place shows. The model slot stays null: the
// record's destructor frees what it names.
std::unique_ptr<dynamic> patterned(uint8_t seed) {
    auto record = std::make_unique<dynamic>();
    uint8_t* bytes = raw(*record);
    // The value wraps at 256. Since 7 * 256 wraps to zero, the i >> 8 term is what keeps bytes 256
    // apart from being equal: with seed 3, byte 0 is 3, byte 1 is 10 and byte 256 is 4.
    for (size_t i = 0; i < sizeof(dynamic); ++i) bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    record->model = {};
    return record;
}

// Ranges are half-open: {239, 243} covers offsets 239 to 242.
bool in_ranges(size_t offset, std::initializer_list<std::pair<size_t, size_t>> ranges) {
    for (auto [begin, end] : ranges)
        if (offset >= begin && offset < end) return true;
    return false;
}

// Builds a mask over the whole record, true for the four bytes of each reference slot. The image
// tests use it to pick out the bytes that must read back as zero.
std::vector<bool> reference_bytes() {
    std::vector<bool> refs(sizeof(dynamic));
    for (uint16_t offset : dynamic_reference_offsets())
        for (int i = 0; i < 4; ++i) refs[offset + i] = true;
    return refs;
}

// The handle table, class table and import hooks outlive a single test, so they are put back after
// each one. Records held by locals of a test body are already destroyed when TearDown runs, so
// their destructors still find that state in place.
class ObjectRecord : public testing::Test {
protected:
    void TearDown() override {
        object_handles_reset();
        objdefs_free();
        dynamics_import = {};
    }
};

TEST_F(ObjectRecord, ConstructedRecordIsZeroButRadiusTransformVectorsAndPitchLimits) {
    auto record = std::make_unique<dynamic>();
    // Starts as all zeros, so the non-zero defaults written below are the full list of exceptions.
    // A new member with another default has to be added here.
    std::vector<uint8_t> want(sizeof(dynamic));
    // Goes through memcpy because the offsets need not be aligned for a float; 54, for instance,
    // is not a multiple of 4.
    auto put_float = [&](size_t offset, float v) { std::memcpy(&want[offset], &v, 4); };
    put_float(32, 1.0f);
    // The three by three floats lie row after row, so stepping one row and one column is 16 bytes:
    // the ones land at 54, 70 and 86.
    for (size_t row = 0; row < 3; ++row) put_float(54 + 16 * row, 1.0f);  // rotation diagonal
    // Twelve mounts of 195 bytes follow one another from 2332. The last starts at 4477 and ends at
    // 4672, the size of the multiplayer image.
    for (size_t m = 0; m < 12; ++m) {
        size_t mount = 2332 + 195 * m;
        put_float(mount + 184, 45.0f);
        // Eight 20-byte entries start 8 bytes into the mount, with a 1.0 in the last float of
        // each: at mount + 24 for the first and mount + 164 for the last.
        for (size_t v = 0; v < 8; ++v) put_float(mount + 8 + 20 * v + 16, 1.0f);
    }
    EXPECT_EQ(std::memcmp(raw(*record), want.data(), want.size()), 0);

    // A bare object_core has to match the leading bytes of the same expected image, so the head is
    // constructed alike whether it stands alone or inside a dynamic.
    object_core shot;
    EXPECT_EQ(std::memcmp(raw(shot), want.data(), sizeof(object_core)), 0);
}

TEST_F(ObjectRecord, CopyIsByteIdenticalForConstructedAndPatternedRecords) {
    auto constructed = std::make_unique<dynamic>();
    // The destination starts out patterned so that a member the assignment skips keeps its old
    // bytes and fails the comparison. Copying onto a fresh record would hide a skipped zero
    // member.
    auto into = patterned(90);
    *into = *constructed;
    EXPECT_EQ(std::memcmp(raw(*into), raw(*constructed), sizeof(dynamic)), 0);

    auto source = patterned(3);
    auto copy = std::make_unique<dynamic>();
    *copy = *source;
    EXPECT_EQ(std::memcmp(raw(*copy), raw(*source), sizeof(dynamic)), 0);

    *copy = *copy;  // a copy onto itself changes nothing
    EXPECT_EQ(std::memcmp(raw(*copy), raw(*source), sizeof(dynamic)), 0);
}

TEST_F(ObjectRecord, MultiplayerImageRoundTripsApartFromReferences) {
    auto source = patterned(11);
    std::vector<uint8_t> image(4672);
    ASSERT_TRUE(dynamic_write_image(*source, record_layout::multiplayer, image));
    // Writing keeps the reference bytes as they are in the record; it is the read below that drops
    // them.
    EXPECT_EQ(std::memcmp(image.data(), raw(*source), image.size()), 0);

    auto back = std::make_unique<dynamic>();
    ASSERT_TRUE(dynamic_read_image(image, record_layout::multiplayer, *back));
    std::vector<bool> refs = reference_bytes();
    for (size_t i = 0; i < sizeof(dynamic); ++i) {
        SCOPED_TRACE(i);
        // Reference slots come back as zero, because the raw values in an image do not name live
        // objects in the reading program. All other bytes must survive the round trip.
        ASSERT_EQ(raw(*back)[i], refs[i] ? 0 : raw(*source)[i]);
    }
}

TEST_F(ObjectRecord, SinglePlayerImageDropsTheMultiplayerRanges) {
    auto source = patterned(29);
    // The single-player image leaves out ranges of 4, 4, 588 and 26 bytes, 622 in all, and 4672 -
    // 622 = 4050.
    std::vector<uint8_t> image(4050);
    ASSERT_TRUE(dynamic_write_image(*source, record_layout::single_player, image));
    // Fields at their single-player offsets.
    struct {
        // Most pairs straddle a dropped range: 238 stays put while 243 moves down to 239. The
        // shift grows from 4 to 8, then 596 and finally 622, so 1755 lands on 1133 and the last
        // byte, 4671, on 4049.
        size_t mp, sp;
    } moved[] = {{0, 0}, {238, 238}, {243, 239}, {334, 330}, {339, 331}, {351, 343}, {608, 600},
                 {1197, 601}, {1213, 617}, {1728, 1132}, {1755, 1133}, {2332, 1710}, {4671, 4049}};
    for (auto [mp, sp] : moved) EXPECT_EQ(image[sp], raw(*source)[mp]) << mp;

    // The target is filled with a different pattern rather than left fresh, so the read must
    // actively clear the dropped ranges and the reference slots. Bytes it merely skipped would
    // keep the old pattern and fail.
    auto back = patterned(200);
    ASSERT_TRUE(dynamic_read_image(image, record_layout::single_player, *back));
    std::vector<bool> refs = reference_bytes();
    for (size_t i = 0; i < sizeof(dynamic); ++i) {
        SCOPED_TRACE(i);
        bool multiplayer_only = in_ranges(i, {{239, 243}, {335, 339}, {609, 1197}, {1729, 1755}});
        // The condition groups as (multiplayer_only || refs[i]) ? 0 : source byte, since || binds
        // tighter than the conditional operator.
        ASSERT_EQ(raw(*back)[i], multiplayer_only || refs[i] ? 0 : raw(*source)[i]);
    }
}

TEST_F(ObjectRecord, ShotImagesInBothLayouts) {
    auto source = patterned(57);
    // A shot image holds just the head: 351 bytes in the multiplayer layout, less the two 4-byte
    // ranges at 239 and 335 that single player drops, giving 343.
    std::vector<uint8_t> image(343);
    ASSERT_TRUE(core_write_image(*source, record_layout::single_player, image));
    object_core shot;
    ASSERT_TRUE(core_read_image(image, record_layout::single_player, shot));
    // The mask is built for a full dynamic, but its first bytes also serve a bare object_core
    // because the head has the same offsets in both.
    std::vector<bool> refs = reference_bytes();
    for (size_t i = 0; i < sizeof(object_core); ++i) {
        bool multiplayer_only = in_ranges(i, {{239, 243}, {335, 339}});
        ASSERT_EQ(raw(shot)[i], multiplayer_only || refs[i] ? 0 : raw(*source)[i]) << i;
    }
    // The buffer has to grow by the eight dropped bytes first, as the image size must fit the
    // layout being written.
    image.resize(351);
    ASSERT_TRUE(core_write_image(*source, record_layout::multiplayer, image));
    EXPECT_EQ(std::memcmp(image.data(), raw(*source), 351), 0);
}

TEST_F(ObjectRecord, ImagesOfTheWrongSizeAreRefused) {
    auto source = patterned(1);
    // Made from the same seed as the source, so it stands for the source's state before the
    // refused calls.
    auto untouched = patterned(1);
    for (auto layout : {record_layout::multiplayer, record_layout::single_player}) {
        size_t size = dynamic_image_size(layout);
        // Tries an empty image, one byte short, one byte long and the other layout's size. For
        // single player that is 0, 4049, 4051 and 4672. The last matters most, since an image of
        // the other layout would otherwise be read with its fields shifted.
        for (size_t wrong : {size_t(0), size - 1, size + 1, dynamic_image_size(layout == record_layout::multiplayer
                                                                                    ? record_layout::single_player
                                                                                    : record_layout::multiplayer)}) {
            std::vector<uint8_t> image(wrong, 0xAB);
            EXPECT_FALSE(dynamic_write_image(*source, layout, image));
            EXPECT_FALSE(dynamic_read_image(image, layout, *source));
            EXPECT_FALSE(core_read_image(image, layout, *source));
        }
    }
    // A refused read must leave its target alone; a reader that copied some fields before checking
    // the size would fail here.
    EXPECT_EQ(std::memcmp(raw(*source), raw(*untouched), sizeof(dynamic)), 0);
}

TEST_F(ObjectRecord, ReferenceSlotsAreEveryRefOfTheRecord) {
    std::span<const uint16_t> offsets = dynamic_reference_offsets();
    // 8 in the head, 45 in the rest, one per wheel, ten per gun mount.
    EXPECT_EQ(offsets.size(), 8u + 45u + 8u + 120u);
    EXPECT_EQ(core_reference_count(), 8u);
    // Offsets must ascend with at least four bytes between neighbours, so no slot overlaps the
    // next and none is listed twice.
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_LT(offsets[i - 1] + 3, offsets[i]);
    for (uint16_t script_position : {1291, 1295, 1299})  // offsets into the script, kept
        for (uint16_t offset : offsets) EXPECT_NE(offset, script_position);
}

TEST_F(ObjectRecord, OrderNames) {
    struct {
        int code;
        const char* text;
    } cases[] = {{1, "STRIKE"},      {2, "CAPTURE"},    {3, "ESCORT"},        {4, "SAD"},
                 {5, "SEAD"},        {6, "CAP"},        {7, "PATROL"},        {8, "LAY"},
                 {9, "SWEEP"},       {10, "SAR"},       {11, "RECOVER"},      {12, "HOLD"},
                 {13, "NAVIGATE"},   {14, "JUMP"},      {15, "STANDARD ORBIT"}, {16, "ENTER ATMOSPHERE"},
                 {17, "OTS TARGET LOCK"}, {18, "UNKNOWN"}, {19, "GET DRONE"}, {20, "GET TEAM"},
                 {21, "GET OC"},     {22, "DEPLOY CARGO"}, {23, "DEPLOY DRONE"}, {24, "DEPLOY TEAM"},
                 {25, "DEPLOY OC"},  {26, "LEAVE"},     {27, "TOW"},          {28, "NONE"},
                 {29, "BAIL OUT"},   {30, "UNKNOWN"},   {255, "UNKNOWN"}};
    auto record = std::make_unique<dynamic>();
    for (auto c : cases) {
        // Codes 1 to 29 have their names fixed by the code alone. 18 reads UNKNOWN inside that
        // range, as do 30 and 255 beyond it.
        record->order = uint8_t(c.code);
        EXPECT_STREQ(record->order_name(), c.text) << c.code;
    }
    // Order 0: RTB when the dock station is home, else SUPPLY with an order value, else DOCK.
    record->order = 0;
    record->home = record->dock_station = platform::handle32{77};
    // The order value is already non-zero while RTB is expected, which shows that the home check
    // comes before the order value. Only after dock_station differs from home does the 5 lead to
    // SUPPLY.
    record->order_value = 5;
    EXPECT_STREQ(record->order_name(), "RTB");
    record->dock_station = platform::handle32{78};
    EXPECT_STREQ(record->order_name(), "SUPPLY");
    record->order_value = 0;
    EXPECT_STREQ(record->order_name(), "DOCK");
}

TEST_F(ObjectRecord, StateNames) {
    const char* texts[] = {"DRIFT",       "BREAK",      "COLLIDE",       "ENTER ORBIT",    "ORBIT",
                           "ESCORT",      "WAYFOLLOW",  "PURSUE",        "TARGET SEARCH",  "LEAVE PLANET",
                           "DEPLOY TEAM", "DEPLOYING",  "BEAM UP",       "BEAM DOWN",      "HALT",
                           "LAND",        "WAIT",       "TAKEOFF",       "WALK AHEAD",     "WALK PAUSE",
                           "WALK TURN LEFT", "WALK TURN RIGHT", "WALK REV BACK", "WALK REV LEFT",
                           "WALK REV RIGHT", "LANDING OPS"};
    auto record = std::make_unique<dynamic>();
    // Runs through all values the byte can hold; the counter is an int because a uint8_t would
    // wrap before reaching 256 and never end the loop. Codes 26 and up must give the fallback, not
    // a read past the name table.
    for (int code = 0; code < 256; ++code) {
        record->state = uint8_t(code);
        EXPECT_STREQ(record->state_name(), code < 26 ? texts[code] : "UNKNOWN") << code;
    }
}

TEST_F(ObjectRecord, ManeuverNames) {
    // Names are padded with spaces to 15 characters, and the padding is part of the comparison.
    // The last two entries break the pattern: one is longer and one is left unpadded. Codes 10 and
    // 11 share the text SINKING.
    const char* texts[] = {"NONE           ", "LAND           ", "FOLLOW         ", "ROLL ALIGN     ",
                           "PITCH ALIGN    ", "FIXED ORBIT    ", "YAW ALIGN      ", "BEACHED        ",
                           "FLOATING       ", "LISTING        ", "SINKING        ", "SINKING        ",
                           "ON SEABED      ", "AVOID COLLISION", "AVOID COLLISION TURN", "AVOID FOLLOW"};
    auto record = std::make_unique<dynamic>();
    for (int code = 0; code < 256; ++code) {
        record->maneuver = uint8_t(code);
        EXPECT_STREQ(record->maneuver_name(), code < 16 ? texts[code] : "UNKNOWN        ") << code;
    }
}

TEST_F(ObjectRecord, SlotAndManeuverPredicates) {
    auto r = std::make_unique<dynamic>();
    // The rows sit on the edges of groups of sixteen: slots 1 and 16 are fighters, 17 and 32
    // shuttles. Slots 16, 32 and 48 close a group, but 0 does not, so a bare check for multiples
    // of 16 would be wrong there.
    struct {
        int16_t slot;
        bool not_last, commander, fighter, shuttle;
    } slots[] = {{-1, true, false, false, false}, {0, true, false, false, false}, {1, true, false, true, false},
                 {16, false, false, true, false}, {17, true, false, false, true}, {32, false, false, false, true},
                 {33, true, false, false, false}, {48, false, false, false, false}, {66, true, true, false, false}};
    for (auto s : slots) {
        r->owner_slot = s.slot;
        EXPECT_EQ(r->not_last_group_slot(), s.not_last) << s.slot;
        EXPECT_EQ(r->is_commander_body(), s.commander) << s.slot;
        EXPECT_EQ(r->is_player_fighter(), s.fighter) << s.slot;
        EXPECT_EQ(r->is_player_shuttle(), s.shuttle) << s.slot;
    }
    // Maneuvers 10 and 11 share a display name yet differ here: 10 still counts as afloat, 11 as
    // under water. The predicates must therefore go by code, not by text.
    for (int m = 0; m < 16; ++m) {
        r->maneuver = uint8_t(m);
        EXPECT_EQ(r->is_afloat(), m >= 8 && m <= 10) << m;
        EXPECT_EQ(r->is_under_water(), m == 11) << m;
        EXPECT_EQ(r->is_on_seabed(), m == 12) << m;
    }
}

TEST_F(ObjectRecord, ContentsRevisionSkipsZeroAndScriptIdFallsBack) {
    auto r = std::make_unique<dynamic>();
    // The revision is one byte and steps past zero when it wraps, so 255 goes to 1 and a bumped
    // record never shows 0.
    struct {
        uint8_t before, after;
    } cases[] = {{0, 1}, {1, 2}, {254, 255}, {255, 1}};
    for (auto c : cases) {
        r->contents_revision = c.before;
        EXPECT_EQ(r->bump_contents_revision(), r.get());
        EXPECT_EQ(int{r->contents_revision}, c.after) << int{c.before};
    }
    // script_id_main is still zero from construction, so the alternative id is returned; once the
    // main id is set it wins, although the alternative stays in place.
    r->script_id_alt = 4098;
    EXPECT_EQ(r->script_id(), 4098);
    r->script_id_main = 2050;
    EXPECT_EQ(r->script_id(), 2050);
}

TEST_F(ObjectRecord, TowOrderHalvesOfTheOrderValue) {
    auto r = std::make_unique<dynamic>();
    r->set_tow_mode(-2);
    r->set_tow_after(300);
    EXPECT_EQ(r->tow_mode(), -2);
    EXPECT_EQ(r->tow_after(), 300);
    // The mode fills the low 16 bits and the after value the high 16: -2 is 0xFFFE and 300 is
    // 0x012C. Setting the mode first means a set_tow_after that disturbed the low half would show.
    EXPECT_EQ(uint32_t(r->order_value), 0x012CFFFEu);
    // The order value starts at byte 487 with its low byte first, so the mode begins at 487 and
    // the after value at 489.
    EXPECT_EQ(raw(*r)[487], 0xFE);
    EXPECT_EQ(raw(*r)[489], 0x2C);
}

// Classes for the predicates that read the class record.
class ObjectClasses : public ObjectRecord {
protected:
    // The grenades take five consecutive indexes from grenade_first, which is 2, so towable_ship
    // is 7. count has to stay last because it sizes the class table.
    enum : int { missile, mine, grenade_first, towable_ship = grenade_first + 5, towable_person, structure, djp, supply,
                 armed_mine_with_turret, count };
    void SetUp() override {
        objdef_table.assign(count, objdef{});
        auto set = [](int i, int16_t type, uint32_t flags) {
            objdef_table[i].class_type = type;
            objdef_table[i].class_flags = flags;
        };
        set(missile, 0, 0x4000);
        set(mine, 10, 0x4000);
        // The five grenade types carry the same 0x4000 flag as the missile and the mine, so the
        // class type is all that tells them apart.
        int16_t grenades[] = {29, 30, 38, 39, 40};
        for (int g = 0; g < 5; ++g) set(grenade_first + g, grenades[g], 0x4000);
        set(towable_ship, 3, 0x200000);
        set(towable_person, 7, 0x200000);
        set(structure, 27, 0x10000);
        set(djp, 26, 0);
        set(supply, 26, 0);
        set(armed_mine_with_turret, 10, 0x4000);
        // Matches the plain mine in type and flags; the turrets alone must stop it from counting
        // as an armed mine.
        objdef_table[armed_mine_with_turret].turret_count = 2;
        objdef_count = count;
        // The djp and supply classes have the same type and flags, so their predicates can tell
        // them apart only by class identity, which these two indexes provide.
        djp_class = djp;
        supply_platform_class = supply;
    }
    // Builds a live, placed, full record of the class. Both the full record's class handle and the
    // head's are set, since a bare shot has just the latter and predicates may read either.
    std::unique_ptr<dynamic> of_class(int index) {
        auto r = std::make_unique<dynamic>();
        r->flags = object_placed | object_is_dynamic;
        r->class_index = int16_t(index);
        r->objdef = r->core_def = objdef_handle(index);
        r->life = life_active;
        return r;
    }
};

TEST_F(ObjectClasses, MissileIsAWeaponThatIsNoMineNorGrenade) {
    EXPECT_TRUE(of_class(missile)->is_missile());
    EXPECT_FALSE(of_class(mine)->is_missile());
    for (int g = 0; g < 5; ++g) EXPECT_FALSE(of_class(grenade_first + g)->is_missile()) << g;
    EXPECT_FALSE(of_class(towable_ship)->is_missile());
    EXPECT_FALSE(std::make_unique<dynamic>()->is_missile());  // no class: no missile
}

TEST_F(ObjectClasses, ArmedMineForObjectsAndShots) {
    EXPECT_TRUE(of_class(mine)->is_armed_mine());
    EXPECT_FALSE(of_class(armed_mine_with_turret)->is_armed_mine());
    object_core shot;
    // A bare object_core has no objdef member of its own to set, so the mine check has to work
    // from core_def.
    shot.core_def = objdef_handle(mine);
    EXPECT_FALSE(shot.is_armed_mine());  // neither a shot nor a full record yet
    shot.flags = object_is_shot;
    EXPECT_TRUE(shot.is_armed_mine());
}

TEST_F(ObjectClasses, ClassIdentityAndStandingStructure) {
    EXPECT_TRUE(of_class(djp)->is_djp_class());
    EXPECT_FALSE(of_class(supply)->is_djp_class());
    EXPECT_TRUE(of_class(supply)->is_supply_platform());
    EXPECT_FALSE(of_class(djp)->is_supply_platform());

    auto s = of_class(structure);
    EXPECT_TRUE(s->is_standing_structure());
    s->rebuild_countdown = 10;
    EXPECT_FALSE(s->is_standing_structure());
    // The countdown goes back to zero so that the change of life is the sole reason for the next
    // refusal.
    s->rebuild_countdown = 0;
    s->life = life_deactivated;
    EXPECT_FALSE(s->is_standing_structure());
    EXPECT_FALSE(of_class(djp)->is_standing_structure());
}

TEST_F(ObjectClasses, CanBeTowed) {
    // The hook lambda captures nothing, so the flag it reads must be static. The loop sets it anew
    // for each row before the predicate runs.
    static bool client = false;
    dynamics_import.network_client = [] { return client; };
    // Each refusal differs in one respect from a row that passes. The docked, remote and
    // surrendered cases run only as a network client, so the table says nothing about them
    // off-line.
    struct {
        int cls;
        bool client;
        uint8_t maneuver;
        uint8_t state_bits;
        bool remote;
        uint8_t surrendered;
        bool want;
    } cases[] = {
        {towable_ship, false, 0, 0, false, 0, true},
        {towable_ship, false, 5, 0, false, 0, false},   // fixed orbit
        {missile, false, 0, 0, false, 0, false},        // not towable
        {towable_person, false, 0, 0, false, 0, true},  // a person may be towed off-line
        {towable_person, true, 0, 0, false, 0, false},
        {towable_ship, true, 0, state_docked, false, 0, false},
        {towable_ship, true, 0, 0, false, 0, true},  // mastered here
        {towable_ship, true, 0, 0, true, 0, false},  // mastered elsewhere and fighting
        {towable_ship, true, 0, 0, true, 1, true},   // mastered elsewhere and surrendered
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto c = cases[i];
        client = c.client;
        auto r = of_class(c.cls);
        r->maneuver = c.maneuver;
        r->state_bits = c.state_bits;
        // Added with OR to keep the placed and dynamic bits that of_class has set.
        if (c.remote) r->flags |= object_remote;
        r->surrendered = c.surrendered;
        EXPECT_EQ(r->can_be_towed(), c.want) << i;
    }
}

TEST_F(ObjectClasses, TowLinkNeedsBothEndsUndocked) {
    auto tug = of_class(towable_ship);
    auto load = of_class(towable_ship);
    EXPECT_FALSE(tug->has_tow_link());
    // A link counts when the two records name each other: the tug through tow_target and the load
    // through towed_by. One half alone is not enough.
    tug->tow_target = head_handle(load.get());
    EXPECT_FALSE(tug->has_tow_link());  // the load does not name the tug
    load->towed_by = head_handle(tug.get());
    EXPECT_TRUE(tug->has_tow_link());
    load->state_bits = state_docked;
    EXPECT_FALSE(tug->has_tow_link());
    // Undocks the load before docking the tug, so each end is shown to break the link by itself.
    load->state_bits = 0;
    tug->state_bits = state_docked;
    EXPECT_FALSE(tug->has_tow_link());
    tug->state_bits = 0;
    // The tug still holds the load's old handle after this, so has_tow_link must cope with a
    // handle whose record is gone.
    load.reset();  // freed: the link resolves to nothing
    EXPECT_FALSE(tug->has_tow_link());
}

TEST_F(ObjectRecord, PositionClearAndVectorPair) {
    auto r = patterned(5);
    // A twin from the same seed keeps the bytes from before the call, so anything changed outside
    // the position, bytes 8 to 31, is caught.
    auto before = patterned(5);
    EXPECT_EQ(dynamic::position_clear(r.get()), r.get());
    for (size_t i = 0; i < sizeof(dynamic); ++i)
        ASSERT_EQ(raw(*r)[i], i >= 8 && i < 32 ? 0 : raw(*before)[i]) << i;

    vec3d pair[2] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(vector_pair_init(pair), pair);
    EXPECT_EQ(pair[0].x + pair[0].y + pair[0].z + pair[1].x + pair[1].y + pair[1].z, 0.0);
}

TEST_F(ObjectRecord, InitBlankResetsTheBasePartOnly) {
    auto r = patterned(9);
    auto before = patterned(9);
    r->init_blank();
    // Expected values for the reset bytes come from a fresh object_core instead of zeros, because
    // the radius at 32 and the rotation diagonal start at 1.0.
    object_core blank;
    // The gaps between these ranges are as much a part of the test as the ranges: bytes 115 to
    // 118, 123 to 126 and 183 to 191 must keep their old contents. The last range ends at 193,
    // inside the head, so indexing blank stays in bounds.
    struct {
        size_t begin, end;
    } reset[] = {{8, 36}, {50, 115}, {119, 123}, {127, 183}, {192, 193}};
    for (size_t i = 0; i < sizeof(dynamic); ++i) {
        bool was_reset = false;
        for (auto range : reset) was_reset |= i >= range.begin && i < range.end;
        ASSERT_EQ(raw(*r)[i], was_reset ? raw(blank)[i] : raw(*before)[i]) << i;
    }
}

TEST_F(ObjectRecord, MatrixFromAxisAngle) {
    // Angles are unsigned 32-bit fractions of a full turn of 2^32: 0x40000000 is a quarter and
    // 0x80000000 a half.
    obj_transform m;
    // A quarter turn about up (z) takes forward (x) to the left (y).
    matrix_from_axis_angle(m, 0, 0, 1, 0x40000000u);
    vec3d forward = m.axis(0);
    EXPECT_NEAR(forward.x, 0, 1e-6);
    EXPECT_NEAR(forward.y, 1, 1e-6);
    EXPECT_NEAR(forward.z, 0, 1e-6);
    EXPECT_EQ(m.rotated, 1);
    // A half turn about x flips y and z.
    matrix_from_axis_angle(m, 1, 0, 0, 0x80000000u);
    EXPECT_NEAR(m.r[4], -1, 1e-6);
    EXPECT_NEAR(m.r[8], -1, 1e-6);
    EXPECT_NEAR(m.r[0], 1, 1e-6);

    obj_transform identity;
    // Two ways to get no rotation: a zero angle, and an axis whose components are all 2^-22 in
    // size, too short to give a direction even with a quarter turn.
    for (auto [axis, angle] : {std::pair{1.0, 0u}, std::pair{1.0 / 4194304.0, 0x40000000u}}) {
        // A non-zero origin, together with the rotation left from the previous call, shows that
        // the identity result overwrites the whole transform, origin included.
        m.origin = {5, 6, 7};
        matrix_from_axis_angle(m, axis, -axis, axis, angle);
        EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
    }
    // Just above 2^-21 the rotation is built (and left unnormalised).
    matrix_from_axis_angle(m, 1.0 / 1048576.0, 0, 0, 0x40000000u);
    EXPECT_EQ(m.rotated, 1);
}

TEST_F(ObjectRecord, SfxParamFloatKeepsTheResultWhenTheKeyIsMissing) {
    float result = 2.5f;
    sfx_param_float(nullptr, "size", result);  // no effects subsystem yet
    EXPECT_EQ(result, 2.5f);
    // Stands in for the effects subsystem: it knows the key "size" alone, answers with text and
    // ignores the record, which is why a null record will do.
    dynamics_import.sfx_get_param = [](const sfx_record*, const char* key) -> const char* {
        return std::string(key) == "size" ? "12.75" : nullptr;
    };
    sfx_param_float(nullptr, "speed", result);
    EXPECT_EQ(result, 2.5f);
    sfx_param_float(nullptr, "size", result);
    // The text is converted to a number, and 12.75 has an exact float value, so an exact
    // comparison holds.
    EXPECT_EQ(result, 12.75f);
}

}  // namespace
