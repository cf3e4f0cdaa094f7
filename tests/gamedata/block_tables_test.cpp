// The block-text tables: hand weapons (ItemMgr.ini), gear profiles
// (FPGear.ini), asset classes (ASSETS.INI) and races, careers and castes
// (ENTITYMP.INI). The demo tables load, tampered copies are refused with
// their messages, and the block rules and limits hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/assets.h"
#include "gamedata/block_values.h"
#include "gamedata/entity.h"
#include "gamedata/ini_tables.h"
#include "gamedata/weapons.h"
#include "tests/support/test_support.h"

namespace {

// Feeds block text to the weapon, gear, asset and entity parsers and checks the tables they fill,
// the faults they report and the limits they enforce. Most tests build their text in memory with
// small helpers and call parse, which returns 0 on success and 1 on refusal with the reason in
// fault. The last test signs the demo tables read here, stores them in a resource set through
// open_set and goes through the load functions, which add the signature check and return -1 for an
// absent file. Several results live in globals, so the fixture resets them around each test.
std::string demo(const std::string& name) {
    std::string body = qvtest::read_file(QV_SOURCE_DIR "/data/tables/" + name);
    EXPECT_FALSE(body.empty()) << name;
    return body;
}

// A weapon block with `modes` MODE blocks.
std::string weapon(const std::string& name, int mode_count, int modes) {
    // The declared mode count and the number of MODE blocks written are separate, so a test can
    // make them disagree.
    std::string w = "WEAPON\n{\n  DESC { " + name + ", ITM_FPW_ZS10_RIFLE, a, b, " + std::to_string(mode_count) + " }\n";
    // Mode m gets 10 + m as its maximum rounds, which lets a test tell the modes apart; only the
    // first has -1 for its ammo.
    for (int m = 0; m < modes; ++m)
        w += "  MODE { " + std::string(m == 0 ? "-1" : "itm_fpw_ammo_t3clip") + ", 30, 0.5, 1.5, " +
             std::to_string(10 + m) + ", 0.25, 3, 2.5, Mode" + std::to_string(m) + " }\n";
    return w + "  SOUND { s1, s2, s3, s4, s5, s6 }\n}\n";
}

std::string weapons(int count, const std::string& first) {
    std::string text = first;
    // Starts at 1 because the text passed in first counts as one weapon, so weapons(37, x) holds
    // 37 blocks when x holds one.
    for (int i = 1; i < count; ++i) text += weapon("W" + std::to_string(i), 1, 1);
    return text;
}

class BlockTables : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs both before and after each test, since the tables and the resource sets are global and
    // would otherwise carry over.
    static void reset() {
        gamedata_free();
        asset_manager.clear();
        entity_table.clear();
        resfs_static_tear_down();
    }

    int open_set(const std::vector<std::pair<std::string, std::string>>& files) {
        // The files must be on disk before the set is opened over their directory.
        for (const auto& [name, bytes] : files) dir.write("data/" + name, bytes);
        // The escapes yield a single backslash at the end of the directory line, then the line
        // break. The returned handle is 0 on failure.
        resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
        return resfs_open("reslib1a");
    }

    qvtest::TempDir dir;
    // FatalError.log is later read from this directory, so the loaders' relative writes have to
    // land here.
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(BlockTables, ItemSymbols) {
    struct symbol_case {
        const char* symbol;
        int32_t item;
    };
    // Only the first element names its type; that fixes the list's element type for the rest.
    // Symbols match without regard to case, and both an empty symbol and ITM_UNKNOWN give 0.
    for (symbol_case c : {symbol_case{"-1", -1}, {"ITM_UNKNOWN", 0}, {"", 0}, {"itm_medpak", 25}, {"ITM_NUTRIPAK", 26},
                          {"ITM_ARMOR_REPAIR_UNIT", 96}, {"ITM_FPI_ARMOR_KEV", 290}, {"ITM_FPI_TDU", 300},
                          {"ITM_FPW_AMMO_T2CLIP", 310}, {"ITM_FPW_SP911_PISTOL", 320}, {"ITM_FPW_LR12_LAUNCHER", 330},
                          {"ITM_FPW_HORNET_LAUNCHER", 340}, {"Itm_Fpw_Xn32_Rifle", 344}})
        EXPECT_EQ(item_id_from_symbol(c.symbol), c.item) << c.symbol;
}

TEST_F(BlockTables, WeaponsTakeTheirModesInOrder) {
    ItemMgrParser parser;
    // 37 is the fewest weapons the parser accepts, so the one under test is padded with 36
    // fillers.
    ASSERT_EQ(parser.parse(weapons(37, weapon("Rifle", 2, 2)).c_str()), 0) << parser.fault;
    ASSERT_EQ(weapon_table.size(), 37u);
    const weapon_entry& w = *weapon_row(0);
    EXPECT_STREQ(w.name, "Rifle");
    EXPECT_EQ(w.item, 321);
    EXPECT_EQ(w.mode_count, 2);
    EXPECT_EQ(w.modes[0].ammo_item, -1);
    // An ammo symbol is resolved to its item number, while the literal -1 of the first mode is
    // kept as it is.
    EXPECT_EQ(w.modes[1].ammo_item, 311);
    EXPECT_EQ(w.modes[1].rounds_per_item, 30);
    EXPECT_FLOAT_EQ(w.modes[1].mode_value4, 1.5f);
    EXPECT_EQ(w.modes[1].max_rounds, 11);
    EXPECT_EQ(w.modes[1].mode_value7, 3);
    EXPECT_FLOAT_EQ(w.modes[1].mode_value8, 2.5f);
    EXPECT_STREQ(w.modes[1].mode_name, "Mode1");
    // The weapon has two modes; the other two of its four slots must be zeroed, not left with old
    // data.
    for (int slot : {2, 3}) {
        EXPECT_EQ(w.modes[slot].ammo_item, 0);
        EXPECT_EQ(w.modes[slot].max_rounds, 0);
        EXPECT_STREQ(w.modes[slot].mode_name, "");
    }
    EXPECT_STREQ(w.sounds[5], "s6");
    // The index one past the last row gives null, so the size check above is what allows row 0 to
    // be dereferenced.
    EXPECT_EQ(weapon_row(37), nullptr);
}

TEST_F(BlockTables, WeaponLimitsRefuseTheFile) {
    struct bad {
        std::string text;
        const char* fault;
    };
    // Each text breaks one rule: too few weapons, a fifth MODE block, a declared count of 5 with
    // only one block present, a name of 32 characters, and a number too wide for 32 bits.
    const bad cases[] = {
        {weapons(36, weapon("W0", 1, 1)), "ItemMgr.ini: 36 WEAPON blocks, at least 37 needed"},
        {weapons(37, weapon("W0", 4, 5)), "ItemMgr.ini WEAPON 0 MODE: more than 4 MODE blocks"},
        {weapons(37, weapon("W0", 5, 1)), "ItemMgr.ini WEAPON 0 DESC: mode count 5 is not 0 to 4"},
        {weapons(37, weapon(std::string(32, 'n'), 1, 1)), "ItemMgr.ini WEAPON 0 DESC: \"nnnn"},
        {weapons(37, weapon("W0", 1, 1) + [] {
             // Swaps the mode count 1 for 99999999999. This block follows W0, so the fault names
             // WEAPON 1.
             std::string big = weapon("Big", 1, 1);
             return big.replace(big.find("b, 1"), 4, "b, 99999999999");
         }()),
         "ItemMgr.ini WEAPON 1 DESC: 99999999999 does not fit in 32 bits"},
    };
    for (const bad& c : cases) {
        // One row is put in beforehand, so a parser that cleared or filled the table before
        // refusing would be noticed.
        weapon_table.assign(1, weapon_entry{});
        ItemMgrParser parser;
        EXPECT_EQ(parser.parse(c.text.c_str()), 1);
        // Finding the text at position 0 makes this a prefix test, so the listed faults may stop
        // short of the full message.
        EXPECT_EQ(parser.fault.rfind(c.fault, 0), 0u) << parser.fault;
        EXPECT_EQ(weapon_table.size(), 1u) << "a refused file leaves the table as it was";
    }
}

TEST_F(BlockTables, GearProfilesByCareer) {
    // An ITEM holds name, item_value, count, item_value2 and item symbol in that order: Pistol has
    // value 1, count 2, value2 0 and resolves to item 317.
    const char* text =
        "GEAR { CAREER { Marine }\n"
        "  PROFILE { NAME { Assault }\n"
        "    PRIMARY { ITEM { Rifle, 1.5, 1, 7, ITM_FPW_ZS10_RIFLE } ITEM { Pistol, 1, 2, 0, itm_fpw_scat1_pistol } }\n"
        "    AMMO { ITEM { Clip, 1, 6, 0, ITM_FPW_AMMO_T3CLIP } } }\n"
        "  PROFILE { NAME { Bare } } }\n"
        "GEAR { CAREER { marine } PROFILE { NAME { Second } } }\n";
    FPGearParser parser;
    ASSERT_EQ(parser.parse(text), 0) << parser.fault;
    ASSERT_EQ(gear_table.size(), 2u);
    const gear_career* marine = gear_find_career("MARINE");
    // Career names match without regard to case, so both Marine and marine fit and the earlier row
    // wins; the second row stays in the table.
    ASSERT_EQ(marine, &gear_table[0]);  // the first of two careers of that name
    ASSERT_EQ(marine->profiles.size(), 2u);
    const gear_profile& assault = marine->profiles[0];
    ASSERT_EQ(assault.primary.size(), 2u);
    EXPECT_EQ(assault.primary[0].name, "Rifle");
    EXPECT_FLOAT_EQ(assault.primary[0].item_value, 1.5f);
    EXPECT_EQ(assault.primary[0].item_value2, 7);
    EXPECT_EQ(assault.primary[1].item_number, 317);
    EXPECT_EQ(assault.primary[1].count, 2);
    EXPECT_EQ(assault.ammo[0].count, 6);
    EXPECT_TRUE(assault.armor.empty());
    // A profile with a name and nothing else is accepted, and its lists stay empty.
    EXPECT_TRUE(marine->profiles[1].standard.empty());
    EXPECT_EQ(gear_find_career("Pilot"), nullptr);
}

// ---------------------------------------------------------------------------
// Asset classes

std::string asset_class(const std::string& name, const std::string& type, const std::string& body) {
    // The asset name is the class name followed by " asset"; CRAFTS entries refer to a class by
    // that asset name.
    return "CLASS " + name + "\n{\n  ASSET { " + type + ", ROLE, " + name + ", " + name + " asset, 1 }\n" + body + "}\n";
}

TEST_F(BlockTables, AnAssetClassReadsItsBlocks) {
    // Mixes known and unknown kinds, repeated blocks and mixed case, so the checks below show
    // which entry wins and what is dropped.
    std::string text = asset_class(
        "SHIP", "CARRIER",
        "  CARGOBAY { 2, 500 }\n"
        "  FUEL { REACTOR, 9, 2000 }\n  FUEL { plasma, 9, 5 }\n"
        "  POWER { Engine, 100, 10 }\n  POWER { engine, 1, 1 }\n"
        "  CREW { Officer, 3, 3, CE, XX, to }\n  CREW { Pilot, 1, 1, rogue }\n  CREW { Cook, 5, 5 }\n"
        "  CREW { Marine, 12, 12, 1, 2, 3, 4, 5, 6, 7 }\n"
        "  LEXCLUDE { LOC_LIBRARY, LOC_NOWHERE, LOC_ENGINE_ROOM }\n  LEXCLUDE { LOC_BRIDGE }\n"
        "  SEXCLUDE { ZR_SHIELD, SH_TRACTOR_BEAM, IC_GUN }\n"
        "  IEXCLUDE { 437, 439 }\n  LOADOUT { 304, 305 }\n  SUPGRADE { 60, 61, 62 }\n");
    text += asset_class("PLAIN", "FIGHTER", "");
    AssetManager manager;
    ASSERT_EQ(manager.parse(text.c_str()), 0) << manager.fault;
    ASSERT_EQ(manager.count(), 2);
    const AssetClass& c = *manager.at(0);
    EXPECT_STREQ(c.type_name, "CARRIER");
    EXPECT_STREQ(c.asset_name, "SHIP asset");
    EXPECT_TRUE(c.asset_flag);
    EXPECT_EQ(c.cargo_bay_count(), 2);
    EXPECT_EQ(c.cargo_bay_capacity(), 500);
    EXPECT_EQ(c.weapon_bay_count(), 0);
    // The third FUEL value is the capacity; capacities that no block fills stay at -1.
    EXPECT_EQ(c.fuel_capacity[1], 2000);
    EXPECT_EQ(c.fuel_capacity[0], 5);  // an unknown kind fills capacity 0
    EXPECT_EQ(c.fuel_capacity[2], -1);
    EXPECT_EQ(c.power_entry_of(3).maximum, 100);  // "engine": the first entry of that name
    EXPECT_EQ(c.power_index(3), 0);
    // A power kind the file doesn't mention maps to entry 19, named default, so power_entry_of
    // still has an entry to return.
    EXPECT_EQ(c.power_index(17), 19);
    EXPECT_EQ(c.power_entry_of(17).name, "default");
    EXPECT_EQ(c.power_entry_of(17).minimum, 0);
    // An unknown officer code keeps its place as -1: CE, XX, to becomes 0, -1, 7.
    EXPECT_EQ(c.officer_roles, (std::vector<int32_t>{0, -1, 7}));
    EXPECT_EQ(c.pilots, (std::vector<int32_t>{5}));
    EXPECT_EQ(c.marine_counts, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(c.slot(0)->carried, 3);
    EXPECT_EQ(c.slot(8), nullptr);
    // Unlike officer codes, an unknown location is dropped: three names leave two numbers, 58 and
    // 49.
    EXPECT_EQ(c.location_excludes, (std::vector<int32_t>{58, 49}));  // the first LEXCLUDE only
    EXPECT_FALSE(c.has_system(64));
    EXPECT_FALSE(c.has_system(10));  // SH_TRACTOR_BEAM: position 10 of the shuttle table
    EXPECT_FALSE(c.has_system(11));  // IC_GUN
    EXPECT_TRUE(c.has_system(0));
    EXPECT_FALSE(c.allows_item(437));
    // The two excluded items are single numbers, not the ends of a range, so 438 remains allowed.
    EXPECT_TRUE(c.allows_item(438));
    ASSERT_TRUE(c.has_loadout());
    EXPECT_EQ(c.loadout_item(1), 305);
    // Reading past the end of the loadout gives 0 instead of failing, and the upgrade lists below
    // do the same.
    EXPECT_EQ(c.loadout_item(2), 0);
    EXPECT_EQ(c.upgrade_count(3), 3);
    EXPECT_EQ(c.upgrade(3, 2), 62);
    EXPECT_EQ(c.upgrade(3, 3), 0);

    // A class with only its ASSET line shows the defaults: no bays, fuel capacities of -1 and
    // seven marine counts of 0.
    const AssetClass& plain = *manager.at(1);
    EXPECT_EQ(plain.cargo_bays, 0);
    EXPECT_EQ(plain.cargo_bay_capacity(), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(plain.fuel_capacity[k], -1);
    EXPECT_EQ(plain.marine_counts, std::vector<int32_t>(7, 0));
    EXPECT_FALSE(plain.has_loadout());
    EXPECT_EQ(manager.at(2), nullptr);
}

TEST_F(BlockTables, CarriedCraftAreLinkedAndEmptyBaysExcluded) {
    // The carrier comes before the craft it names, so its CRAFTS entries can't be resolved while
    // it is being parsed.
    std::string text = asset_class("CARRIER", "CARRIER",
                                   "  CRAFTS { Fighter, ROLE, SKEWER asset, 0, 10 }\n"
                                   "  CRAFTS { SHUTTLE, ROLE, DRAYMAN asset, 0, 1 }\n"
                                   "  CRAFTS { gv, ROLE, NOBODY asset, 0, 2 }\n"
                                   "  CRAFTS { barge, ROLE, X, 0, 3 }\n");
    text += asset_class("SKEWER", "fighter", "") + asset_class("DRAYMAN", "shuttle", "");
    AssetManager& manager = asset_manager;
    ASSERT_EQ(manager.parse(text.c_str()), 0) << manager.fault;
    AssetClass& carrier = *manager.classes[0];
    // Linking runs after the whole file is parsed, when SKEWER and DRAYMAN exist to be found by
    // asset name.
    carrier.link_crafts(manager);
    ASSERT_EQ(carrier.fc_count(), 10);
    // A count of 10 becomes ten entries that all point to the same class.
    EXPECT_EQ(carrier.fc_at(9), manager.at(1));
    EXPECT_EQ(carrier.sc_at(0), manager.at(2));
    // The two gv craft are counted although their name matches nothing; the three of the unknown
    // kind barge add nothing here.
    ASSERT_EQ(carrier.oc_count(), 2);
    EXPECT_EQ(carrier.oc_at(0), nullptr);  // no class of that name
    // The pending references are used up by linking.
    EXPECT_TRUE(carrier.fc_refs.empty());
    // Ten fighters leave six bays unused, so the last six numbers of each range are excluded; 68
    // and system 43, just before them, stay available.
    for (int l = 69; l <= 74; ++l) EXPECT_FALSE(carrier.has_location(l)) << l;
    for (int l = 43; l <= 48; ++l) EXPECT_FALSE(carrier.has_location(l)) << l;
    for (int s = 44; s <= 49; ++s) EXPECT_FALSE(carrier.has_system(s)) << s;
    EXPECT_TRUE(carrier.has_location(68));
    EXPECT_TRUE(carrier.has_system(43));
    EXPECT_TRUE(carrier.has_location(75));   // shuttle bay 1 holds a shuttle
    EXPECT_FALSE(carrier.has_location(76));
    EXPECT_FALSE(carrier.has_location(93));  // ground bays 3 and on are empty
    // Ground bays go by the count, not by whether the craft was found: the two unresolved gv
    // entries still keep bay 2 open.
    EXPECT_TRUE(carrier.has_location(92));
}

TEST_F(BlockTables, AssetFaultsRefuseTheFile) {
    // The craft counts 17 and -1 are out of range, the type name has 32 characters, and 4294967296
    // is one more than 32 bits can hold.
    const std::string cases[] = {
        asset_class("A", "CARRIER", "  CRAFTS { fighter, R, A asset, 0, 17 }\n"),
        asset_class("A", "CARRIER", "  CRAFTS { fighter, R, A asset, 0, -1 }\n"),
        asset_class("A", std::string(32, 'T'), ""),
        asset_class("A", "CARRIER", "  CARGOBAY { 4294967296, 1 }\n"),
    };
    for (const std::string& text : cases) {
        AssetManager manager;
        EXPECT_EQ(manager.parse(text.c_str()), 1) << text;
        EXPECT_EQ(manager.fault.rfind("ASSETS.INI CLASS", 0), 0u) << manager.fault;
        // A refused file must leave no class behind, even when the fault lies deep in its only
        // block.
        EXPECT_EQ(manager.count(), 0);
    }
}

// ---------------------------------------------------------------------------
// Races, careers and castes

TEST_F(BlockTables, EveryCareerEndsWithItsCommonRace) {
    // A block header begins its line; only the first block after a '{' may share the line.
    const char* text =
        "CASTE { NAME { EARTHCOM }\n"
        "  CAREER { NAME { Pilot }\n"
        "    RACE { RACE_NAME { Terran }\n"
        "      TYPE { Ace, Cadet }\n"
        "      TYPE { Ignored } }\n"
        "    RACE { RACE_NAME { Vessari }\n"
        "      TYPE { Scout } }\n"
        "    TYPE { Reservist } }\n"
        "  CAREER { NAME { Marine } }\n"
        "  CAREER { NAME { Medic }\n"
        "    RACE { TYPE { Field medic } } } }\n";
    entity_table_t& table = entity_table;
    ASSERT_EQ(table.parse(text), 0) << table.fault;
    const entity_caste& caste = *table.caste(0);
    EXPECT_STREQ(caste.name, "EARTHCOM");
    const entity_career& pilot = *caste.career(0);
    // Two RACE blocks plus the added Common make three; Common comes last and takes the TYPE block
    // written directly under the career.
    ASSERT_EQ(entitymp_list_count(pilot), 3);
    EXPECT_STREQ(pilot.race(0)->name, "Terran");
    EXPECT_EQ(entitymp_list_count(*pilot.race(0)), 2);  // only the first TYPE block
    EXPECT_STREQ(pilot.race(2)->name, "Common");
    EXPECT_STREQ(pilot.race(2)->type(0), "Reservist");
    EXPECT_EQ(pilot.race(2)->type(1), nullptr);
    EXPECT_EQ(pilot.race(3), nullptr);

    const entity_career& marine = *caste.career(1);
    // A career without any RACE or TYPE still gets Common, with no types, so its first race is
    // never null.
    ASSERT_EQ(marine.race_count(), 1);
    EXPECT_STREQ(marine.race(0)->name, "Common");
    EXPECT_EQ(marine.race(0)->type_count(), 0);
    EXPECT_STREQ(caste.career(2)->race(0)->name, "Common");  // a RACE without RACE_NAME
    EXPECT_EQ(caste.career(3), nullptr);
    EXPECT_EQ(table.caste(1), nullptr);

    // The named race's types come first and those of Common are appended; all three names match
    // without regard to case.
    EXPECT_EQ(table.types_for("earthcom", "PILOT", "terran"), (std::vector<std::string>{"Ace", "Cadet", "Reservist"}));
    EXPECT_EQ(table.types_for("EARTHCOM", "Pilot", "Vessari"), (std::vector<std::string>{"Scout", "Reservist"}));
    // An unknown career gives an empty list, with no Common types to fall back on.
    EXPECT_TRUE(table.types_for("EARTHCOM", "Cook", "Terran").empty());
}

TEST_F(BlockTables, EntityLimitsRefuseTheFile) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    std::string types;
    // Builds 49 names, t0 to t48, each followed by a comma, which is more than one TYPE block may
    // hold.
    for (int i = 0; i < 49; ++i) types += "t" + std::to_string(i) + ", ";
    struct bad {
        std::string text;
        const char* fault;
    };
    // The repeated blocks go one past their limits: 101 castes for 100, 11 careers for 10 and 101
    // races for 100. Each repeat ends in a line break because a block header must begin its line.
    const bad cases[] = {
        {repeat("CASTE { NAME { C } }\n", 101), "ENTITYMP.INI: more than 100 CASTE blocks"},
        {"CASTE { NAME { C }\n" + repeat("CAREER { NAME { K } }\n", 11) + "}", "ENTITYMP.INI CASTE C: more than 10 CAREER"},
        {"CASTE { NAME { C }\nCAREER { NAME { K }\n" + repeat("RACE { }\n", 101) + "} }",
         "ENTITYMP.INI CASTE C CAREER K: more than 100 RACE blocks"},
        {"CASTE { NAME { C }\nCAREER { NAME { K }\nTYPE { " + types + "} } }", "ENTITYMP.INI CASTE C CAREER K TYPE"},
        {"CASTE { NAME { " + std::string(64, 'n') + " } }", "ENTITYMP.INI CASTE NAME: \"nnn"},
    };
    for (const bad& c : cases) {
        // A new table for each case, so the count of 0 below can only come from that refusal.
        entity_table_t table;
        EXPECT_EQ(table.parse(c.text.c_str()), 1);
        EXPECT_EQ(table.fault.rfind(c.fault, 0), 0u) << table.fault;
        EXPECT_EQ(table.caste_count(), 0);
    }
    entity_table_t table;
    // 63 characters is the longest name accepted; the 64 in the last case above is refused.
    std::string name63 = "CASTE { NAME { " + std::string(63, 'n') + " } }";
    EXPECT_EQ(table.parse(name63.c_str()), 0) << table.fault;
}

// ---------------------------------------------------------------------------
// The signed files

TEST_F(BlockTables, TheDemoTablesLoadAndTamperedCopiesAreRefused) {
    // file is the name among the demo tables, member the name stored in the set, and shown the
    // spelling the error messages use.
    struct table {
        const char* file;
        const char* member;
        const char* shown;
    };
    const table tables[] = {{"ITEMMGR.INI", "ItemMgr.ini", "ItemMgr.INI"},
                            {"FPGEAR.INI", "FPGear.ini", "FPGear.INI"},
                            {"ASSETS.INI", "assets.ini", "ASSETS.INI"},
                            {"ENTITYMP.INI", "entityMP.ini", "ENTITYMP.INI"},
                            {"ENTITY.INI", "entity.ini", "ENTITY.INI"}};
    std::vector<std::pair<std::string, std::string>> files;
    for (const table& t : tables) {
        std::string image = digest_signed_image(demo(t.file));
        // The intact image is copied into the list before the next line alters it, so each table
        // is stored twice.
        files.push_back({t.member, image});
        // Flips one bit in the middle byte; the signature was made earlier and no longer fits.
        image[image.size() / 2] ^= 0x01;
        files.push_back({std::string("bad_") + t.member, image});
    }
    int set = open_set(files);
    ASSERT_NE(set, 0);

    ItemMgrParser weapons_parser;
    EXPECT_EQ(weapons_parser.load(set), 0) << weapons_parser.fault;
    EXPECT_GE(weapon_table.size(), 37u);
    FPGearParser gear_parser;
    EXPECT_EQ(gear_parser.load(set), 0) << gear_parser.fault;
    EXPECT_NE(gear_find_career("Mobile Infantry Marine"), nullptr);
    assets_load(set);
    ASSERT_GE(asset_manager.count(), 4);
    const AssetClass& carrier = *asset_manager.at(0);
    EXPECT_STREQ(carrier.type_name, "CARRIER");
    EXPECT_GT(carrier.fc_count(), 0);
    // Craft entries that aren't null show that assets_load links them as well as parsing.
    EXPECT_NE(carrier.fc_at(0), nullptr);
    EXPECT_NE(carrier.sc_at(0), nullptr);
    EXPECT_NE(carrier.oc_at(0), nullptr);
    EXPECT_EQ(carrier.slot(0)->count, 8);
    EXPECT_EQ(entity_load(set, "entityMP.ini"), 0);
    EXPECT_GT(entity_table.caste_count(), 0);
    // Empties the table so that entity.ini is loaded into a table without the castes of
    // entityMP.ini.
    entity_table.clear();
    EXPECT_EQ(entity_load(set, "entity.ini"), 0);

    EXPECT_EQ(weapons_parser.load(set, "bad_ItemMgr.ini"), 1);
    EXPECT_EQ(weapons_parser.fault, "File ItemMgr.INI authenticity verification failed");
    // A refusal may leave the table empty or whole, but never with fewer rows than the minimum.
    EXPECT_TRUE(weapon_table.empty() || weapon_table.size() >= 37u);
    EXPECT_EQ(gear_parser.load(set, "bad_FPGear.ini"), 1);
    EXPECT_EQ(gear_parser.fault, "File FPGear.INI authenticity verification failed");
    // A separate manager takes the altered file, so its count of 0 says nothing about the classes
    // loaded above.
    AssetManager assets;
    EXPECT_EQ(assets.load(set, "bad_assets.ini"), 1);
    EXPECT_EQ(assets.fault, "File ASSETS.INI authenticity verification failed");
    EXPECT_EQ(assets.count(), 0);
    EXPECT_EQ(entity_load(set, "bad_entityMP.ini"), 1);
    EXPECT_EQ(entity_table.fault, "File ENTITYMP.INI authenticity verification failed");
    EXPECT_EQ(entity_load(set, "bad_entity.ini"), 1);
    EXPECT_EQ(entity_table.fault, "File ENTITY.INI authenticity verification failed");
    // Compares the whole log: the successful loads wrote nothing and each refusal added one line,
    // in call order. It has to be read before the exit checks below add more.
    EXPECT_EQ(qvtest::read_file(dir.path() / "FatalError.log"),
              "File ItemMgr.INI authenticity verification failed\n"
              "File FPGear.INI authenticity verification failed\n"
              "File ASSETS.INI authenticity verification failed\n"
              "File ENTITYMP.INI authenticity verification failed\n"
              "File ENTITY.INI authenticity verification failed\n");

    // An absent file gives -1, apart from the 1 of a file that was found but refused.
    EXPECT_EQ(weapons_parser.load(set, "missing.ini"), -1);
    EXPECT_EQ(entity_load(set, "missing.ini"), -1);
    // EXPECT_EXIT runs the call in a child process and matches its error output, so the test goes
    // on after the exit. Here assets_load ends the program where AssetManager::load only returns a
    // code.
    EXPECT_EXIT(assets_load(set, "bad_assets.ini"), testing::ExitedWithCode(1),
                "File ASSETS.INI authenticity verification failed");
    EXPECT_EXIT(assets_load(set, "missing.ini"), testing::ExitedWithCode(1), "unable to access ASSETS.INI");
    entity_table.clear();
    // The empty pattern matches any output, so only the exit code 255 is checked here.
    EXPECT_EXIT(entity_load_for_roster(set, "bad_entityMP.ini"), testing::ExitedWithCode(255), "");
    // The child's memory is gone but its log lines stay on disk. For the roster, a file that is
    // present but refused is also reported as not found.
    EXPECT_NE(qvtest::read_file(dir.path() / "FatalError.log").find("Can't find file bad_entityMP.ini\n"),
              std::string::npos);
}

}  // namespace
