// Class-type groups: every function over every class type 0..43, with and
// without the weapon flag where it matters.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/gamedata.h"

namespace {

// Builds a definition in which just these four fields are chosen; the rest keep objdef's own
// defaults. With the default arguments it is a plain object of that class: no weapon flag, sub
// kind 0 and no wreck lifetime.
objdef of_type(int type, uint32_t flags = 0, uint8_t sub_kind = 0, int32_t wreck = 0) {
    objdef def;
    def.class_type = int16_t(type);
    def.class_flags = flags;
    def.weapon_kind = sub_kind;
    def.wreck_minutes = wreck;
    return def;
}

// Turns a null file name into "none", the word the tables below use for it. Returning a
// std::string also makes EXPECT_EQ compare the characters and not two pointers.
std::string file_or_none(const char* file) { return file ? file : "none"; }

// One row per class type 0..43: explosion file, hit effect kind, subsystem
// mask, fragment count, home type, and the boolean groups as letters
// (S shield effect, B launch bays, F fighter/cruiser/carrier, P person,
// G grenade, M mine).
struct row {
    // "none" here means that explosion_file() returns null.
    const char* file;
    int hit, mask, fragments, home;
    // The order of the letters doesn't matter, and an empty string means the type is in none of
    // the groups.
    const char* groups;
};
// The position in the array is the class type; the numbers in the comments are only labels.
// Leaving out a row would shift all later ones and fill the last with null pointers, from which
// has() would then build a string. The values hold for objects without the weapon flag.
const row rows[44] = {
    /* 0 */ {"none", 0, 0, 0, 43, ""},
    /* 1 */ {"none", 0, 2, 0, 43, ""},
    /* 2 */ {"civil.xpl", 2, 16, 2, 43, ""},
    /* 3 */ {"milit.xpl", 2, 16, 2, 43, "S"},
    /* 4 */ {"cargo.xpl", 2, 0, 1, 43, ""},
    /* 5 */ {"none", 1, 0, 0, 25, "P"},
    /* 6 */ {"asteroid.xpl", 3, 0, 1, 43, ""},
    /* 7 */ {"none", 1, 0, 0, 43, "P"},
    /* 8 */ {"none", 1, 0, 0, 43, "P"},
    /* 9 */ {"none", 1, 0, 0, 43, "P"},
    /* 10 */ {"mine.xpl", 2, 10, 4, 43, "M"},
    /* 11 */ {"ground.xpl3", 2, 15, 2, 43, ""},
    /* 12 */ {"probe.xpl", 2, 12, 1, 26, ""},
    /* 13 */ {"milit.xpl", 2, 8, 0, 43, "S"},
    /* 14 */ {"ground.xpl2", 2, 14, 0, 43, ""},
    /* 15 */ {"ods.xpl", 3, 14, 3, 43, "S"},
    /* 16 */ {"none", 0, 0, 0, 43, ""},
    /* 17 */ {"naval.xpl1", 3, 15, 2, 43, ""},
    /* 18 */ {"ground.xpl1", 2, 14, 2, 43, ""},
    /* 19 */ {"closeair.xpl", 2, 14, 3, 11, "S"},
    /* 20 */ {"shuttle.xpl", 2, 13, 3, 43, "SB"},
    /* 21 */ {"transport.xpl", 3, 15, 4, 43, "SB"},
    /* 22 */ {"fighter.xpl", 2, 14, 3, 43, "SF"},
    /* 23 */ {"cruiser.xpl", 3, 14, 4, 43, "SBF"},
    /* 24 */ {"carrier.xpl", 3, 15, 4, 43, "SBF"},
    /* 25 */ {"milit.xpl1", 3, 15, 2, 43, "S"},
    /* 26 */ {"station.xpl1", 3, 15, 5, 43, "S"},
    /* 27 */ {"ground.xpl4", 2, 14, 0, 43, ""},
    /* 28 */ {"ground.xpl3", 0, 14, 0, 43, "S"},
    /* 29 */ {"none", 0, 0, 0, 43, "G"},
    /* 30 */ {"grenade_frag.xpl", 0, 0, 5, 43, "G"},
    /* 31 */ {"none", 0, 0, 0, 43, ""},
    /* 32 */ {"naval.xpl1", 0, 14, 2, 43, ""},
    /* 33 */ {"naval.xpl2", 0, 14, 0, 43, ""},
    /* 34 */ {"none", 1, 0, 0, 43, "P"},
    /* 35 */ {"none", 1, 0, 0, 43, "P"},
    /* 36 */ {"none", 1, 0, 0, 43, "P"},
    /* 37 */ {"none", 1, 0, 0, 43, "P"},
    /* 38 */ {"grenade_prox.xpl", 0, 0, 3, 43, "G"},
    /* 39 */ {"grenade_frag.xpl", 0, 0, 0, 43, "G"},
    /* 40 */ {"grenade_frag.xpl", 0, 0, 5, 43, "G"},
    /* 41 */ {"none", 0, 0, 0, 43, ""},
    /* 42 */ {"none", 0, 0, 0, 43, ""},
    /* 43 */ {"none", 0, 0, 0, 43, ""},
};

// For example, has("SBF", 'B') is true and has("", 'S') is false.
bool has(const char* groups, char letter) { return std::string(groups).find(letter) != std::string::npos; }

// Each type is checked against its whole row, so a type that gains or loses a group by mistake
// fails here as well as one that was left out.
TEST(ClassTypes, EveryFunctionOverEveryClassType) {
    for (int type = 0; type < 44; ++type) {
        SCOPED_TRACE(type);
        const row& want = rows[type];
        // Flags stay 0 here. It matters: type 0 gives "none" and no fragments in this test, but
        // "missile.xpl" and 2 once 0x4000 is set.
        objdef def = of_type(type);
        EXPECT_EQ(file_or_none(def.explosion_file()), want.file);
        EXPECT_EQ(def.hit_effect_kind(), want.hit);
        EXPECT_EQ(def.subsystem_mask(), want.mask);
        EXPECT_EQ(def.fragment_count(), want.fragments);
        EXPECT_EQ(def.home_type(), want.home);
        EXPECT_EQ(def.shows_shield_effect(), has(want.groups, 'S'));
        EXPECT_EQ(def.has_launch_bays(), has(want.groups, 'B'));
        EXPECT_EQ(def.is_fighter_cruiser_carrier(), has(want.groups, 'F'));
        EXPECT_EQ(def.is_person(), has(want.groups, 'P'));
        EXPECT_EQ(is_grenade_type(type), has(want.groups, 'G'));
        EXPECT_EQ(def.is_mine(), has(want.groups, 'M'));
        // Without the weapon flag no class is a heavy warhead or gets a trail.
        EXPECT_FALSE(def.is_heavy_warhead());
        // The trail needs the flag too: sub kind 0 has a trail in the weapon cases below, yet the
        // same sub kind without 0x4000 has none.
        EXPECT_FALSE(def.weapon_trail_flag());
    }
}

// Covers what weapon_kind decides once flag 0x4000 is set. In these cases sub kinds 4 and 10 throw
// no fragments, 11 alone is heavy, and 0, 4 and 12 leave a trail.
TEST(ClassTypes, WeaponSubKinds) {
    struct {
        uint8_t sub_kind;
        const char* file;
        int fragments;
        bool heavy, trail;
    } cases[] = {
        {0, "missile.xpl", 2, false, true},  {4, "random.xpl", 0, false, true},  {5, "missile.xpl", 2, false, false},
        {8, "missile.xpl", 2, false, false}, {10, "random.xpl", 0, false, false}, {11, "missile.xpl", 2, true, false},
        {12, "missile.xpl", 2, false, true},
    };
    for (auto c : cases) {
        // Widened to int because a uint8_t would be streamed into the trace as a character.
        SCOPED_TRACE(int{c.sub_kind});
        // Type 0 has no explosion file and no fragments of its own in the rows above, so the
        // results here come from the flag and the sub kind.
        objdef weapon = of_type(0, 0x4000, c.sub_kind);
        EXPECT_EQ(file_or_none(weapon.explosion_file()), c.file);
        EXPECT_EQ(weapon.fragment_count(), c.fragments);
        EXPECT_EQ(weapon.is_heavy_warhead(), c.heavy);
        EXPECT_EQ(weapon.weapon_trail_flag(), c.trail);
        EXPECT_EQ(weapon.hit_effect_kind(), 0);
    }
    // A type with its own fragment count keeps it whatever the weapon flag.
    EXPECT_EQ(of_type(39, 0x4000, 0).fragment_count(), 0);
    // Type 10 has 4 in its row, where the weapon rule would give 2. Type 39 above shows that a
    // listed count of 0 also wins over the weapon's 2.
    EXPECT_EQ(of_type(10, 0x4000, 11).fragment_count(), 4);
    // An unlisted type with the weapon flag throws two units.
    EXPECT_EQ(of_type(29, 0x4000, 0).fragment_count(), 2);
    // Sub kind 4 throws nothing, just as it does with type 0 in the cases above.
    EXPECT_EQ(of_type(29, 0x4000, 4).fragment_count(), 0);
}

// Two conditions must hold together: one of three class types and a wreck lifetime that isn't
// zero. Running all 44 types with 0 and with 30 minutes checks each condition alone.
TEST(ClassTypes, ShipWreckNeedsAWreckLifetime) {
    for (int type = 0; type < 44; ++type) {
        bool wreck_type = type == 2 || type == 3 || type == 25;
        EXPECT_FALSE(of_type(type, 0, 0, 0).leaves_ship_wreck()) << type;
        EXPECT_EQ(of_type(type, 0, 0, 30).leaves_ship_wreck(), wreck_type) << type;
    }
}

}  // namespace
