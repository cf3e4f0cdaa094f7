// The new-profile form over fixture tables: the lists each choice builds
// (careers, launch regions by caste, race and career, bases, asset classes
// and types, gear), the cascade and its defaults, the pop-ups, the accept
// rule, and applying the form to a new player for each kind of career.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

namespace {

// A block header begins its line (only the first block after a '{' may share it).
const char* const roster_fixture_entity =
    "CASTE { NAME { MILITARY }\n"
    "  CAREER { NAME { COMMANDER }\n"
    "    RACE { RACE_NAME { TERRAN }\n"
    "      TYPE { FLEET CARRIER } }\n"
    "    TYPE { UNARMED TRANSPORT } }\n"
    "  CAREER { NAME { PLANETARY SUPPORT PILOT }\n"
    "    TYPE { INTERCEPTOR FIGHTER } }\n"
    "  CAREER { NAME { ELITE FORCE PILOT }\n"
    "    TYPE { INTERCEPTOR FIGHTER } }\n"
    "  CAREER { NAME { MOBILE INFANTRY MARINE }\n"
    "    TYPE { SURFACE } }\n"
    "  CAREER { NAME { SPACE FORCE MARINE }\n"
    "    TYPE { TRANSPORT } }\n"
    "  CAREER { NAME { STOWAWAY } } }\n"
    "CASTE { NAME { earthcom }\n"
    "  CAREER { NAME { Commander }\n"
    "    RACE { RACE_NAME { VESPERON }\n"
    "      TYPE { FLEET CARRIER } } } }\n"
    "CASTE { NAME { RAIDER }\n"
    "  CAREER { NAME { COMMANDER }\n"
    "    TYPE { UNARMED TRANSPORT } } }\n"
    "CASTE { NAME { DIPLOMAT }\n"
    "  CAREER { NAME { ELITE FORCE PILOT }\n"
    "    TYPE { INTERCEPTOR FIGHTER } } }\n"
    "CASTE { NAME { INSURGENT }\n"
    "  CAREER { NAME { RECON FORCE MARINE }\n"
    "    TYPE { SURFACE } } }\n";

struct roster_fixture_base {
    const char *region, *name, *race, *faction, *zone;
};
// Regions ending in "Z" are in space.
const roster_fixture_base roster_fixture_bases[] = {
    {"ALPHAZ", "A1", "TERRAN", "MILITARY", "NORTH RING"},
    {"ALPHAZ", "A2", "CREDIAN", "MILITARY", "SOUTH RING"},  // Credian bases shun Terrans
    {"BETAZ", "B1", "CREDIAN", "EARTHCOM", "PIER"},
    {"GAMMAZ", "G1", "MIXED", "EARTHCOM", "DOCK"},
    {"SURFACE", "S1", "TERRAN", "MILITARY", "FIELD"},
    {"MP_PROCONZ", "M1", "TERRAN", "MILITARY", "ARENA"},
    {"DELTAZ", "D1", "TERRAN", "INSURGENT", "HIDEOUT"},
    {"EPSZ", "E1", "TERRAN", "NOBODY", "NOWHERE"},
    {"RIFTZ", "R1", "CREDIAN", "RAIDER", "DEN"},
    {"SURFACE", "S2", "TERRAN", "INSURGENT", "CAMP"},
    {"CRATER", "C1", "CREDIAN", "NOBODY", "PIT"},
};

class RosterForm : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        roster_form_reset();
        roster_flag = 1;
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        FPGearParser gear;
        ASSERT_EQ(gear.load(gamedata_set), 0) << gear.fault;
        ASSERT_EQ(loadouts_load(gamedata_set), 0);
        ASSERT_EQ(items_load(gamedata_set), 0);
        ASSERT_EQ(entity_table.parse(roster_fixture_entity), 0) << entity_table.fault;
        base_table.clear();
        for (const roster_fixture_base& b : roster_fixture_bases) {
            base_entry e;
            e.location = b.region;
            e.name = b.name;
            e.race = b.race;
            e.caste = b.faction;
            e.text1 = b.zone;
            base_table.push_back(e);
        }
        base_table.emplace_back();
    }
    void TearDown() override {
        roster_form_reset();
        fe_reset();
        if (real_player && gamer) gamer->destroy(1);
        gamer = nullptr;
        entity_table.clear();
        qvtest::demo_tables_reset();
        config.tear_down();
        roster_flag = 0;
        KitTest::TearDown();
    }
    // The choices as given (-1 leaves a field at its default), then the
    // lists built for them.
    void choose(int caste, int race, const char* career) {
        roster_form_reset_choices();
        if (caste >= 0) roster_choice[roster_field_caste] = caste;
        if (race >= 0) roster_choice[roster_field_race] = race;
        roster_form_cascade(roster_field_all);
        for (size_t i = 0; i < roster_careers.size(); ++i)
            if (roster_careers[i] == career && int(i) != roster_choice[roster_field_career]) {
                roster_choice[roster_field_career] = int(i);
                roster_form_cascade(roster_field_career);
            }
    }
    void real_gamer() {
        gamer = new GAMER_CLASS();
        real_player = true;
    }
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    bool real_player = false;
};

TEST_F(RosterForm, RegionsByCasteRaceCareerAndFlags) {
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    const struct {
        int caste, race;
        const char* career;
        bool multiplayer, debug;
        std::vector<std::string> regions;
    } rows[] = {
        // A Terran of the military: his own caste's bases, Earthcom's
        // allowed to him, Terran or mixed races; a commander only in space.
        {2, 1, "COMMANDER", false, false, {"ALPHAZ", "GAMMAZ"}},
        {2, 1, "PLANETARY SUPPORT PILOT", false, false, {"SURFACE"}},
        {2, 1, "ELITE FORCE PILOT", false, false, {"ALPHAZ", "GAMMAZ", "SURFACE"}},
        {2, 1, "SPACE FORCE MARINE", false, false, {"ALPHAZ", "GAMMAZ"}},
        // The multiplayer form offers only the multiplayer regions.
        {2, 1, "COMMANDER", true, false, {"MP_PROCONZ"}},
        // Earthcom launches from military bases too; a Vesperon is welcome
        // at Terran and Credian bases.
        {0, 3, "Commander", false, false, {"ALPHAZ", "BETAZ", "GAMMAZ"}},
        // A raider flies from any race's base, only from the raiders'.
        {7, 1, "COMMANDER", false, false, {"RIFTZ"}},
        // A diplomat never launches from an insurgent base.
        {9, 1, "ELITE FORCE PILOT", false, false, {"ALPHAZ", "GAMMAZ", "SURFACE"}},
        // An insurgent only from insurgent bases; the debug log lets the
        // ground marines launch from any planet base.
        {1, 1, "RECON FORCE MARINE", false, false, {"SURFACE"}},
        {1, 1, "RECON FORCE MARINE", false, true, {"SURFACE", "CRATER"}},
        // A career not among the ten has no region.
        {2, 1, "STOWAWAY", false, false, {}},
    };
    for (const auto& r : rows) {
        roster_mp_form_flag = r.multiplayer ? 1 : 0;
        program_log = r.debug ? log : nullptr;
        log_level = r.debug ? 1 : 0;
        choose(r.caste, r.race, r.career);
        EXPECT_EQ(roster_choice_text(roster_field_career), r.career);
        EXPECT_EQ(roster_regions, r.regions) << r.caste << " " << r.career;
        EXPECT_EQ(roster_choice[roster_field_region], 0);
    }
    program_log = nullptr;
    log_level = 0;
    std::fclose(log);
}

TEST_F(RosterForm, BasesClassesTypesAndGearOfTheChoices) {
    choose(2, 1, "COMMANDER");
    // Every base of the offered region, also one that failed the race test.
    ASSERT_EQ(roster_bases.size(), 2u);
    EXPECT_EQ(roster_base_label(roster_bases[1].table_index), "A2 [CRE/MIL]");
    EXPECT_EQ(roster_bases[1].zone, "SOUTH RING");
    EXPECT_EQ(roster_region_label("ALPHAZ"), "ALPHA (S)");
    EXPECT_EQ(roster_region_label("SURFACE"), "SURFACE (P)");
    // The Terran's own types, then the Common ones; the default class index
    // 1 holds, the type index 2 is past the one match and takes entry 0.
    EXPECT_EQ(roster_asset_classes, (std::vector<std::string>{"FLEET CARRIER", "UNARMED TRANSPORT"}));
    EXPECT_EQ(roster_choice[roster_field_asset_class], 1);
    ASSERT_EQ(roster_asset_types.size(), 1u);
    EXPECT_STREQ(roster_asset_types[0]->class_name, "HAULER");
    EXPECT_EQ(roster_choice[roster_field_asset_type], 0);
    EXPECT_EQ(roster_gear_list, (std::vector<std::string>{"PROFILE 1", "PROFILE 2"}));
    // A region chosen: its bases; the base's zone goes with it.
    roster_choice[roster_field_region] = 1;
    roster_form_cascade(roster_field_region);
    ASSERT_EQ(roster_bases.size(), 1u);
    EXPECT_EQ(roster_choice_text(roster_field_base), "G1");
    // The pictures of the careers and of the asset types were loaded.
    const std::vector<std::string>& loads = device.loads;
    EXPECT_NE(std::find(loads.begin(), loads.end(), "career_mcmdr_TERRAN.bmp"), loads.end());
    EXPECT_NE(std::find(loads.begin(), loads.end(), "career_plt.bmp"), loads.end());
    EXPECT_NE(std::find(loads.begin(), loads.end(), "career_sfm.bmp"), loads.end());
    EXPECT_NE(std::find(loads.begin(), loads.end(), "Hauler freight tender.bmp"), loads.end());
}

TEST_F(RosterForm, CascadeRules) {
    choose(0, 1, "Commander");
    ASSERT_EQ(roster_choice_text(roster_field_caste), "EARTHCOM");
    // A race other than Terran takes the Earthcom or Insurgent caste to the
    // military, with the military's careers.
    roster_field_choose(roster_field_race, 2);  // the offer starts at TERRAN: entry 2 is VESPERON
    EXPECT_EQ(roster_choice_text(roster_field_race), "VESPERON");
    EXPECT_EQ(roster_choice_text(roster_field_caste), "MILITARY");
    EXPECT_EQ(roster_careers.size(), 6u);
    EXPECT_EQ(roster_choice[roster_field_career], 0);
    // A career change: class index 0, the gear for the career, the career
    // picture on the right.
    roster_panel_mode = 0;
    roster_choice[roster_field_gear] = 1;
    roster_field_choose(roster_field_career, 2);
    EXPECT_EQ(roster_choice_text(roster_field_career), "ELITE FORCE PILOT");
    EXPECT_EQ(roster_panel_mode, 2);
    EXPECT_EQ(roster_choice[roster_field_asset_class], 0);
    EXPECT_EQ(roster_choice[roster_field_gear], 0);
    EXPECT_EQ(roster_asset_classes, (std::vector<std::string>{"INTERCEPTOR FIGHTER"}));
    // Choosing the entry already chosen changes nothing.
    roster_choice[roster_field_loadout] = 3;
    roster_field_choose(roster_field_career, 2);
    EXPECT_EQ(roster_choice[roster_field_loadout], 3);
    // A fighter class shows the craft's own loadout at index 0, a profile
    // line above it.
    roster_choice[roster_field_loadout] = 0;
    const AssetClass* skewer = roster_asset_types.at(0);
    ASSERT_TRUE(skewer->has_loadout());
    EXPECT_EQ(roster_loadout_items().at(2), skewer->loadout_item(2));
    roster_choice[roster_field_loadout] = 1;
    ASSERT_NE(loadout_row(0), nullptr);
    EXPECT_EQ(roster_loadout_items(), std::vector<int32_t>(loadout_row(0)->begin(), loadout_row(0)->end()));
    // A missing caste: the fatal line, empty lists, nothing to accept.
    std::strcpy(roster_player_name, "Kell");
    roster_choice[roster_field_caste] = 3;  // EXPLORER: not in the table
    roster_form_cascade(roster_field_caste);
    EXPECT_TRUE(roster_careers.empty() && roster_regions.empty() && roster_bases.empty());
    EXPECT_FALSE(roster_form_can_accept());
    EXPECT_NE(qvtest::read_file(dir.path() / "FatalError.log").find("Race is missing in base"), std::string::npos);
}

TEST_F(RosterForm, PopupOffersAndTheAcceptRule) {
    choose(2, 1, "COMMANDER");
    const struct {
        int field, race;
        uint8_t multiplayer;
        std::vector<int> offer;
    } rows[] = {
        {roster_field_sex, 1, 0, {0, 1}},
        {roster_field_race, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {roster_field_race, 1, 1, {1, 2, 3, 10}},
        {roster_field_caste, 1, 1, {0, 1, 2, 7, 13}},
        {roster_field_caste, 2, 1, {2, 7, 13}},
        {roster_field_loadout, 1, 0, {}},  // not a fighter class
        {roster_field_asset_type, 1, 0, {}},  // one entry does not open
        {roster_field_gear, 1, 0, {0, 1}},
    };
    for (const auto& r : rows) {
        roster_mp_form_flag = r.multiplayer;
        roster_choice[roster_field_race] = r.race;
        EXPECT_EQ(roster_field_offer(r.field), r.offer) << r.field << " " << int(r.multiplayer);
    }
    roster_mp_form_flag = 0;
    roster_choice[roster_field_race] = 2;
    const std::vector<int> castes = roster_field_offer(roster_field_caste);
    ASSERT_FALSE(castes.empty());
    EXPECT_EQ(castes.front(), 2);  // not Terran: from the third entry
    roster_choice[roster_field_race] = 1;
    // OK wants a name and a base; a career that takes an asset, a matching type.
    roster_player_name[0] = 0;
    EXPECT_FALSE(roster_form_can_accept());
    std::strcpy(roster_player_name, "Kell");
    EXPECT_TRUE(roster_form_can_accept());
    roster_asset_types.clear();
    EXPECT_FALSE(roster_form_can_accept());
    choose(2, 1, "MOBILE INFANTRY MARINE");
    roster_asset_types.clear();
    EXPECT_TRUE(roster_form_can_accept());
}

TEST_F(RosterForm, PictureNames) {
    const struct {
        const char* career;
        int sex, race;
        const char* picture;
    } careers[] = {
        {"COMMANDER", 0, 1, "career_mcmdr_TERRAN.bmp"}, {"commander", 1, 10, "career_fcmdr_GAMMULAN.bmp"},
        {"ELITE FORCE PILOT", 0, 1, "career_plt.bmp"},  {"MEDICAL CORPS MARINE", 0, 1, "career_mcm.bmp"},
        {"STOWAWAY", 0, 1, "career_.bmp"},
    };
    for (const auto& c : careers) EXPECT_EQ(roster_career_picture(c.career, c.sex, c.race), c.picture) << c.career;
    for (const auto& [asset, picture] : std::vector<std::pair<const char*, const char*>>{
             {"icmk2.3d", "icmk2.bmp"}, {"Maravel fleet carrier", "Maravel fleet carrier.bmp"}, {"a.b\\c", "a.b\\c.bmp"}})
        EXPECT_EQ(roster_asset_picture(asset), picture);
}

TEST_F(RosterForm, ApplyingEachKindOfCareer) {
    const struct {
        int caste;
        const char* career;
        int asset_class;
        const char* ship_typed;
        const char* ship, *asset_class_name, *model, *face, *roster_id;
        int capital_command, craft_group, person_location, return_screen;
    } rows[] = {
        {2, "COMMANDER", 0, "Resolute", "GCV-Resolute", "MARAVEL", "officer_mcmdr.3d", "officer_mcmdr_terran.tga",
         "cmdr_R0000", 1, 0, -2, 5},
        {2, "ELITE FORCE PILOT", 0, "Ignored", "NONE", "SKEWER", "pilot_female.3d", "", "efp_R0000", 0, 1, 59, 5},
        // A ground marine's vehicle is no ship of his: no asset is written.
        {2, "MOBILE INFANTRY MARINE", 0, "", "NONE", "NONE", "marine_infantry.3d", "", "mrn_R0000", -1, 3, -2, 4},
        {2, "SPACE FORCE MARINE", 0, "", "NONE", "DRAYMAN", "marine_sforce.3d", "", "sfm_R0000", 2, 2, 75, 5},
    };
    for (const auto& r : rows) {
        if (gamer) gamer->destroy(1);
        real_gamer();
        choose(r.caste, 1, r.career);
        roster_choice[roster_field_asset_class] = r.asset_class;
        roster_form_cascade(roster_field_asset_class);
        std::strcpy(roster_player_name, "Kell Arden");
        std::snprintf(roster_ship_name, sizeof roster_ship_name, "%s", r.ship_typed);
        roster_profile_number = 3;
        roster_apply_new_profile();
        const GAMER_CLASS& g = *gamer;
        EXPECT_STREQ(g.name, "Kell Arden") << r.career;
        EXPECT_EQ(int{g.career}, roster_career_number(r.career)) << r.career;
        EXPECT_STREQ(g.asset_name, r.ship) << r.career;
        EXPECT_STREQ(g.asset_class_name, r.asset_class_name) << r.career;
        EXPECT_STREQ(g.self_model, r.model) << r.career;
        EXPECT_STREQ(g.self_texture, r.face) << r.career;
        EXPECT_STREQ(g.scenario_file, r.roster_id) << r.career;
        if (r.capital_command >= 0) EXPECT_EQ(int{g.capital_command}, r.capital_command) << r.career;
        EXPECT_EQ(int{g.craft_group}, r.craft_group) << r.career;
        EXPECT_EQ(int{g.profile}, 3) << r.career;
        EXPECT_EQ(int{g.mode}, 0) << r.career;
        EXPECT_EQ(return_screen, r.return_screen) << r.career;
        EXPECT_STREQ(g.launch_base, roster_choice_text(roster_field_base).c_str()) << r.career;
        EXPECT_STREQ(g.dock_location, g.launch_base) << r.career;
        EXPECT_STREQ(g.start_region, roster_choice_text(roster_field_region).c_str()) << r.career;
        if (r.person_location != -2) EXPECT_EQ(int{gamer->person(0)->location_id}, r.person_location) << r.career;
        EXPECT_EQ(g.sc[0].reserved[0] == 'c', std::string(r.career) != "COMMANDER") << r.career;
        EXPECT_TRUE(roster_profile_changed);
    }
    // The navigation name drops the space region's "Z"; the zone comes with the base.
    EXPECT_STREQ(gamer->nav_name, "ALPHA");
    EXPECT_STREQ(gamer->launch_zone, "NORTH RING");
}

TEST_F(RosterForm, CampaignLayoutLoadoutAndFinances) {
    real_gamer();
    roster_flag = 0;
    choose(2, 1, "ELITE FORCE PILOT");
    std::strcpy(roster_player_name, "Kell");
    roster_choice[roster_field_loadout] = 2;
    roster_apply_new_profile();
    EXPECT_EQ(int{gamer->mode}, 1);
    EXPECT_STREQ(gamer->scenario_file, "efp_C0000");
    ASSERT_NE(loadout_row(1), nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(int{gamer->fc[0].weapons[i]}, (*loadout_row(1))[size_t(i)]) << i;
    // Finances by caste for a new profile; a restored one keeps its own.
    const struct {
        int caste;
        int64_t credits;
    } castes[] = {{3, 75000}, {5, 150000}, {7, 25000}, {8, 50000}, {9, 100000}, {15, 75000}, {2, -1}};
    for (const auto& c : castes) {
        gamer->caste = int16_t(c.caste);
        gamer->pay = 4321;
        gamer->credits = 7;
        roster_profile_on_entry = config.playerProfile();
        roster_profile_changed = false;
        EXPECT_NE(roster_finish_profile(false), 0);
        EXPECT_EQ(int64_t{gamer->credits}, c.credits < 0 ? 4321 : c.credits) << c.caste;
        EXPECT_EQ(config.exitOption(), 0);
        EXPECT_EQ(roster_next_screen, screen_roster);
    }
    roster_profile_changed = true;
    gamer->credits = 7;
    roster_finish_profile(true);
    EXPECT_EQ(int64_t{gamer->credits}, 7);
    EXPECT_EQ(config.exitOption(), 8192);
}

}  // namespace
