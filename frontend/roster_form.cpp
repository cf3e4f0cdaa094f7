// The new-profile form: its lists from the data tables, the cascade that
// keeps them consistent, the panel on screen and the step that turns the
// choices into the player object.
#include "frontend/roster_form.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// ---- fixed tables ----

const int roster_choice_defaults[roster_field_count] = {0, 1, 2, 0, 0, 0, 1, 2, 0, 0};
// Each entry is a position in the list of its field, in the order sex, race, caste, career,
// region, base, asset class, asset type, loadout, gear. For career, region, base and asset fields
// the position has a meaning only together with the list built last, so a rebuilt list needs its
// entry checked again. The start values pick MALE, TERRAN and MILITARY.
int roster_choice[roster_field_count] = {0, 1, 2, 0, 0, 0, 1, 2, 0, 0};

const char* const roster_sex_list[3] = {"MALE", "FEMALE", nullptr};
// A race's number is its position here and is what the player object stores. Numbering starts at
// 1, place 0 is empty, and the null pointer at the end is not a race.
const char* const roster_race_list[14] = {"",         "TERRAN",   "EMPIRIAN", "VESPERON", "CREDIAN",
                                          "KANDORIAN", "MANDORIAN", "ZELON",   "VALKERIE", "FALKERIE",
                                          "GAMMULAN", "SYRION",   "DROIDAN",  nullptr};
// A caste's number is its position here, 22 places before the closing null. Empty texts hold the
// places of numbers without a caste, so entries must not be moved or closed up:
// roster_caste_groups and the tests on fixed caste numbers count on the positions.
const char* const roster_caste_list[23] = {"EARTHCOM", "INSURGENT", "MILITARY", "EXPLORER", "",       "SCIENTIST",
                                           "POLICE",   "RAIDER",    "ASSASSIN", "DIPLOMAT", "MERCENARY",
                                           "PARAMEDIC", "",         "TRADER",   "",         "COMMERCIAL",
                                           "",         "",          "",         "",         "",
                                           "",         nullptr};
const char* const roster_loadout_list[12] = {"DEFAULT",   "PROFILE 1", "PROFILE 2", "PROFILE 3",
                                             "PROFILE 4", "PROFILE 5", "PROFILE 6", "PROFILE 7",
                                             "PROFILE 8", "PROFILE 9", "PROFILE 10", nullptr};

namespace {

// These numbers are positions in roster_caste_list and have to move with it.
enum : int {
    roster_caste_earthcom = 0,
    roster_caste_insurgent = 1,
    roster_caste_military = 2,
    roster_caste_police = 6,
    roster_caste_diplomat = 9,
};
// Numbers in the order of roster_career_name, not positions in the career list of a caste. The
// careers from 3 to 8 are the ground marines, and range tests elsewhere need them to stay next to
// each other.
enum : int {
    roster_career_commander = 0,
    roster_career_support_pilot = 1,
    roster_career_elite_pilot = 2,
    roster_career_first_marine = 3,
    roster_career_last_ground_marine = 8,
    roster_career_space_marine = 9,
};

// The launch group by caste number, -1 where roster_caste_list has an empty text. INSURGENT and
// MILITARY share group 3, EARTHCOM stands alone in group 4.
constexpr int roster_caste_groups[roster_caste_count] = {4, 3, 3, 1, -1, 1, 1, 2, 2, 1, 2,
                                                         1, -1, 1, -1, 1, -1, -1, -1, -1, -1, -1};
// The row is the player's group, the column the group of the faction that holds the base. Row 1
// reads 1 1 0 1 1: a group 1 caste such as TRADER may launch from group 3 and 4 bases but not from
// those of group 2. Groups 2, 3 and 4 launch only among themselves.
constexpr int roster_matrix[5][5] = {
    {1, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1},
};
// Allowed kinds per career: {planet, space}.
constexpr bool roster_region_kinds[10][2] = {
    {false, true}, {true, false}, {true, true}, {true, false}, {true, false},
    {true, false}, {true, false}, {true, false}, {true, false}, {false, true},
};
// These are compared as prefixes without regard to case, so "procon" also covers a region called
// "PROCONZ".
constexpr const char* roster_mp_regions[24] = {
    "mp_proconz", "mp_tapestranz", "mp_castrinz", "mp_somarisz", "mp_gaulanz", "mp_junaez",
    "mp_foronz",  "mp_raleanz",    "mp_gendarz",  "mp_paleanz",  "mp_rovarixz", "mp_nzonez",
    "procon",     "tapestran",     "castrin",     "somaris",     "gaulan",     "junae",
    "foron",      "ralean",        "gendar",      "palean",      "rovarix",    "galadran",
};

constexpr int roster_box_x = 20, roster_box_y = 70, roster_box_w = 600, roster_box_h = 350;
constexpr int roster_panel_x = 300, roster_panel_y = 70, roster_panel_w = 320, roster_panel_h = 330;
// Row r of the form lies at 85 + 15 * r, so the player name in row 0 is at 85 and a ship name in
// row 12 at 265.
constexpr int roster_label_x = 120, roster_value_x = 130, roster_first_row_y = 85, roster_row_step = 15;
// A start in a space region (its name ends in "Z") begins at a point of
// the region, any other at a base point.
constexpr int16_t roster_start_in_space = 5;
constexpr uint32_t roster_orange = 0xffd88a01u;
constexpr uint32_t roster_grey = 0xffaaaaaau;
// The width of this text sets how much of a value row is blacked out before it is drawn again, and
// where the arrows stand. A longer value would reach beyond the cleared area.
constexpr const char* roster_widest_value = "ENGINEERING FORCE MARINE";
constexpr const char* roster_field_mask = "XXXXXXXXXXXXXXXXXXX";

// The position in the table below is the field number, as roster_draw_values and roster_form_show
// index it by field. Row 7 is left out there because the launch base uses it as a second line for
// its zone.
struct roster_field_row {
    const char* label;
    int row;
};
// The field table of the roster layout (the campaign layout has none).
constexpr roster_field_row roster_field_rows[] = {
    {"SEX:", 1},           {"RACE:", 2},          {"CASTE:", 3},         {"CAREER:", 4},
    {"LAUNCH REGION:", 5}, {"LAUNCH BASE:", 6},   {"ASSET CLASS:", 8},   {"ASSET TYPE:", 9},
    {"ASSET LOADOUT:", 10}, {"PLAYER GEAR:", 11},
};

// Chooses between the two layouts: nonzero gives the roster layout with its ten field rows, zero
// the campaign layout, which asks for the two names only. The choice also reaches the player
// object as its mode and the letter in its scenario id.
bool roster_zudi() { return roster_flag != 0; }
int roster_row_y(int row) { return roster_first_row_y + roster_row_step * row; }
// The ship name comes below PLAYER GEAR in row 11, or directly below the player name when there
// are no field rows.
int roster_ship_row() { return roster_zudi() ? 12 : 1; }

bool roster_contains_nocase(std::string_view text, std::string_view word) {
    return platform::upper_ascii(text).find(platform::upper_ascii(word)) != std::string::npos;
}
bool roster_starts_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && platform::equal_nocase(text.substr(0, prefix.size()), prefix);
}
// Looks at the last character only and respects its case: "CASTRINZ" is a space region, "CASTRIN"
// a planet one. The letter is part of the stored region name and is cut off just for display and
// for the navigation name.
bool roster_is_space_region(std::string_view region) { return !region.empty() && region.back() == 'Z'; }

// An entry out of range falls back to 0, not to the nearest end. An empty list also answers 0, so
// a caller has to test for an empty list before it uses the result as an index.
int roster_clamped(int field, size_t size) {
    const int index = roster_choice[field];
    return index >= 0 && size_t(index) < size ? index : 0;
}

// Answers 1 to 12, or -1 for a text that is no race. The search starts at 1 so that an empty text
// does not match the empty place 0.
int roster_race_index(std::string_view race) {
    for (int i = 1; i <= 12; ++i)
        if (platform::equal_nocase(race, roster_race_list[i])) return i;
    return -1;
}
int roster_caste_index(std::string_view caste) {
    // Without this test an empty text would match the first empty place of the list and come back
    // as caste 4.
    if (caste.empty()) return -1;
    for (int i = 0; i < roster_caste_count; ++i)
        if (platform::equal_nocase(caste, roster_caste_list[i])) return i;
    return -1;
}

const char* roster_caste_text() {
    const int c = roster_choice[roster_field_caste];
    return c >= 0 && c < roster_caste_count ? roster_caste_list[c] : "";
}
const char* roster_race_text() {
    const int r = roster_choice[roster_field_race];
    return r >= 1 && r <= 12 ? roster_race_list[r] : "";
}
// The career choice is a position in the list of the chosen caste, so the fixed career number has
// to be found through the name. The result is -1 when the name is none of the ten careers.
int roster_chosen_career_number() { return roster_career_number(roster_choice_text(roster_field_career).c_str()); }

// Only the caste entry lookup logs a missing entry, once per rebuild.
const entity_caste* roster_find_caste() {
    for (int i = 0; i < entity_table.caste_count(); ++i)
        if (const entity_caste* c = entity_table.caste(i); c && platform::equal_nocase(c->name, roster_caste_text()))
            return c;
    return nullptr;
}
// A null caste gives null, so the result of roster_find_caste can be passed straight in. The
// answer is also null while the career list is empty, which means this depends on
// roster_build_career_list having run for the current caste.
const entity_career* roster_find_career(const entity_caste* caste) {
    const std::string career = roster_choice_text(roster_field_career);
    if (!caste || career.empty()) return nullptr;
    for (int i = 0; i < caste->career_count(); ++i)
        if (const entity_career* c = caste->career(i); c && platform::equal_nocase(c->name, career)) return c;
    return nullptr;
}

// Pictures of the career list and of the asset types (renderer only).
fe_bitmap roster_career_bitmaps[10];
// Picture i belongs to roster_asset_types[i], just as the career pictures run beside
// roster_careers. A negative texture means there is nothing to draw for that entry.
fe_bitmap roster_asset_bitmaps[10];
fe_bitmap roster_panel_buttons[3];  // srb50, srb51, srb60
// The empty panel area as grabbed from the screen, blitted back before each change of panel
// contents.
fe_bitmap roster_panel_background;
fe_bitmap roster_box_background;
// Null while the ship name field is not on the form. It is the test that keeps
// roster_ship_field_update from adding a second field or clearing one that is not there.
fe_hotspot* roster_ship_field = nullptr;

bool roster_has_renderer() { return gfx != nullptr && !console_mode; }

// The count is fixed at 10, so pass only one of the two ten-place picture arrays. The list
// builders stop at ten entries for the same reason.
void roster_release_pictures(fe_bitmap* pictures) {
    for (int i = 0; i < 10; ++i) pictures[i].release();
}

}  // namespace

// ---- tables ----

int roster_caste_group(int caste) { return caste >= 0 && caste < roster_caste_count ? roster_caste_groups[caste] : -1; }
// Anything outside 0 to 4 answers 0, so a caste without a group, which is -1, is refused here
// without a test of its own.
int roster_launch_matrix(int a, int b) { return a >= 0 && a < 5 && b >= 0 && b < 5 ? roster_matrix[a][b] : 0; }
// RAIDER, ASSASSIN and MERCENARY launch without regard to the race that holds a base.
bool roster_caste_race_free(int caste) { return caste == 7 || caste == 8 || caste == 10; }
// A commander (0) gets space regions only, a support pilot (1) planet regions only and an elite
// pilot (2) both. A career outside 0 to 9 gets none.
bool roster_career_region_allowed(int career, bool space) {
    return career >= 0 && career < 10 && roster_region_kinds[career][space ? 1 : 0];
}
bool roster_is_mp_region(const char* region) {
    const std::string_view r = region ? region : "";
    return std::any_of(std::begin(roster_mp_regions), std::end(roster_mp_regions),
                       [&](const char* p) { return roster_starts_nocase(r, p); });
}
// Turns a career name into its fixed number, ignoring case. A null or unknown name gives -1, which
// callers must test before indexing a table by career.
int roster_career_number(const char* name) {
    for (int i = 0; i < 10; ++i)
        if (name && platform::equal_nocase(name, roster_career_name(i))) return i;
    return -1;
}

// ---- state ----

uint8_t roster_mp_form_flag = 0;
// Set while the form is on screen. With it clear the cascade still builds its lists and corrects
// the choices, but draws no panel and adds no text field.
bool roster_form_open = false;
// What the panel on the right shows: 2 the career picture, 1 the gear list, and any other value
// the asset with its loadout. The three panel buttons carry 2, 1 and 0 as their values.
int roster_panel_mode = 2;
char roster_player_name[roster_name_chars + 1] = "";
// The ship name field edits this buffer directly. The four extra characters leave room in copies
// of the same size, in which the prefix is set when the choices are applied.
char roster_ship_name[roster_name_chars + 4 + 1] = "";
// Points at an entry of roster_asset_types, which in turn come from the asset manager; nothing
// here owns or frees it.
const AssetClass* roster_selected_asset = nullptr;
std::vector<std::string> roster_careers;
std::vector<std::string> roster_regions;
std::vector<roster_base_choice> roster_bases;
std::vector<std::string> roster_asset_classes;
std::vector<const AssetClass*> roster_asset_types;
std::vector<std::string> roster_gear_list;
int roster_profile_number = 0;
bool roster_profile_row_new = true;
bool roster_profile_changed = false;
// The profile number that roster_finish_profile compares with the configured one to decide whether
// the profile changed.
int roster_profile_on_entry = 99;
int roster_next_screen = screen_roster;

void roster_form_reset_choices() { std::copy(std::begin(roster_choice_defaults), std::end(roster_choice_defaults), roster_choice); }

// The plain text of the current choice as the data tables spell it, used for lookups and for the
// player object. A region keeps its closing "Z" and a base has no race or caste after it; the
// decorated forms come from roster_region_label and roster_base_label. Empty lists give an empty
// text.
std::string roster_choice_text(int field) {
    switch (field) {
    case roster_field_sex: return roster_sex_list[roster_clamped(field, 2)];
    case roster_field_race: return roster_race_text();
    case roster_field_caste: return roster_caste_text();
    case roster_field_career: return roster_careers.empty() ? "" : roster_careers[size_t(roster_clamped(field, roster_careers.size()))];
    case roster_field_region: return roster_regions.empty() ? "" : roster_regions[size_t(roster_clamped(field, roster_regions.size()))];
    case roster_field_base: {
        if (roster_bases.empty()) return "";
        // The list holds positions in base_table instead of names, so the choice goes through two
        // lookups: list entry, then table row.
        const base_entry& b = base_table[size_t(roster_bases[size_t(roster_clamped(field, roster_bases.size()))].table_index)];
        return b.name.value_or("");
    }
    case roster_field_asset_class:
        return roster_asset_classes.empty() ? "" : roster_asset_classes[size_t(roster_clamped(field, roster_asset_classes.size()))];
    case roster_field_asset_type:
        return roster_asset_types.empty() ? "" : roster_asset_types[size_t(roster_clamped(field, roster_asset_types.size()))]->class_name;
    case roster_field_loadout: return roster_loadout_list[roster_clamped(field, 11)];
    case roster_field_gear: return roster_gear_list.empty() ? "" : roster_gear_list[size_t(roster_clamped(field, roster_gear_list.size()))];
    default: return "";
    }
}

const entity_caste* roster_caste_entry() { return roster_find_caste(); }
const entity_career* roster_career_entry() { return roster_find_career(roster_find_caste()); }

// A commander's picture depends on sex and race, the others on the career alone: sex 1, race 1
// gives "career_fcmdr_TERRAN.bmp", career 3 gives "career_mim.bmp". Place 0 of the codes is null
// because the commander's code is put together here.
std::string roster_career_picture(const std::string& career, int sex, int race) {
    static const char* const codes[10] = {nullptr, "plt", "plt", "mim", "efm", "afm", "rfm", "ecm", "mcm", "sfm"};
    const int number = roster_career_number(career.c_str());
    std::string code;
    if (number == roster_career_commander)
        code = std::string(sex != 0 ? "fcmdr" : "mcmdr") + "_" + (race >= 1 && race <= 12 ? roster_race_list[race] : "");
    else if (number > 0)
        code = codes[number];
    return "career_" + code + ".bmp";
}

std::string roster_asset_picture(const char* asset_name) {
    std::string name = asset_name ? asset_name : "";
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/");
    // The dot counts as the start of an extension only when it follows the last slash, so a dot in
    // a folder name does not cut the path short.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name + ".bmp";
}

void roster_build_career_list() {
    roster_careers.clear();
    // The old pictures go first because the new list may be shorter or in another order, and a
    // leftover would then show beside the wrong career.
    roster_release_pictures(roster_career_bitmaps);
    const entity_caste* caste = roster_find_caste();
    if (!caste) {
        // The form stays open with empty lists: nothing can be accepted.
        fatal_error_log("Race is missing in base");
        return;
    }
    // Ten is the size of roster_career_bitmaps, which the loop below fills by the same index.
    for (int i = 0; i < caste->career_count() && roster_careers.size() < 10; ++i)
        if (const entity_career* c = caste->career(i)) roster_careers.emplace_back(c->name);
    // The names are built before this test, so the form's logic also works without a renderer;
    // just the pictures are left out.
    if (!roster_has_renderer()) return;
    for (size_t i = 0; i < roster_careers.size(); ++i)
        roster_career_bitmaps[i].load(nullptr, roster_career_picture(roster_careers[i], roster_choice[roster_field_sex],
                                                                     roster_choice[roster_field_race]).c_str());
}

// Collects the regions that have at least one base open to the chosen career, caste and race. It
// reads those three choices and the multiplayer flag, so it has to run after the career list is
// built. The region choice goes back to 0 because its old position means nothing in the new list.
void roster_build_region_list() {
    roster_regions.clear();
    roster_choice[roster_field_region] = 0;
    const int career = roster_chosen_career_number();
    if (career < 0) return;
    const int caste = roster_choice[roster_field_caste];
    const int group = roster_caste_group(caste);
    // With a log open and a log level above 0, the ground marine careers skip the caste and race
    // tests. The test for planet or space regions and the one for multiplayer regions still apply.
    const bool debug_pass = program_log != nullptr && log_level > 0 && career >= roster_career_first_marine &&
                            career <= roster_career_last_ground_marine;
    for (const base_entry& b : base_table) {
        if (b.empty() || !b.name) continue;
        const std::string region = b.location.value_or("");
        // The two kinds of form never mix: the multiplayer form takes just the regions of
        // roster_mp_regions, the normal one just the others.
        if (roster_is_mp_region(region.c_str()) != (roster_mp_form_flag != 0)) continue;
        const std::string faction = b.caste.value_or("");
        // A faction that names no caste has no group: no caste launches there.
        const int faction_group = roster_caste_group(roster_caste_index(faction));
        bool caste_ok = faction_group >= 0 && roster_launch_matrix(group, faction_group) != 0;
        // Group 3 holds both INSURGENT and MILITARY, so the matrix alone would let them use each
        // other's bases. Members of this group need the very same caste.
        if (group == 3 && !platform::equal_nocase(faction, roster_caste_text())) caste_ok = false;
        // DIPLOMAT and POLICE are in group 1, which the matrix lets into group 3 bases, so the
        // insurgent ones among them are closed here.
        if (platform::equal_nocase(faction, "insurgent") && (caste == roster_caste_diplomat || caste == roster_caste_police))
            caste_ok = false;
        // EARTHCOM and MILITARY share their bases although their groups, 4 and 3, refuse each
        // other. This must stay after the refusals above, since it overrules both the matrix and
        // the same-caste rule of group 3.
        if ((platform::equal_nocase(faction, "military") && caste == roster_caste_earthcom) ||
            (platform::equal_nocase(faction, "earthcom") && caste == roster_caste_military))
            caste_ok = true;
        const std::string race = b.race.value_or("");
        // A race-free caste or a "MIXED" base passes at once; otherwise the base's race must have
        // a standing above 99 with the player's race, so 99 itself is refused.
        bool race_ok = roster_caste_race_free(caste) || platform::equal_nocase(race, "MIXED") ||
                       race_standing(roster_race_index(race), roster_choice[roster_field_race]) > 99;
        if (debug_pass) caste_ok = race_ok = true;
        if (!caste_ok || !race_ok || !roster_career_region_allowed(career, roster_is_space_region(region))) continue;
        // Many bases can lie in one region, so a name already taken is skipped, ignoring case. The
        // spelling of the first base that passed is the one kept.
        if (std::none_of(roster_regions.begin(), roster_regions.end(),
                         [&](const std::string& r) { return platform::equal_nocase(r, region); }))
            roster_regions.push_back(region);
    }
}

// Lists the named bases of the chosen region, so the region list has to be up to date first. The
// caste and race tests were made for the region and are not repeated here. Each entry keeps the
// row in base_table and the zone text, and the base choice returns to 0.
void roster_build_base_list() {
    roster_bases.clear();
    roster_choice[roster_field_base] = 0;
    if (roster_regions.empty()) return;
    const std::string region = roster_choice_text(roster_field_region);
    for (size_t i = 0; i < base_table.size(); ++i) {
        const base_entry& b = base_table[i];
        if (!b.empty() && b.name && b.location.value_or("") == region)
            roster_bases.push_back({int(i), b.text1.value_or("")});
    }
}

void roster_build_asset_class_list() {
    roster_asset_classes.clear();
    // Without careers the missing caste has already been logged, so this returns before it would
    // log a missing career as well.
    if (roster_careers.empty()) return;
    const entity_career* career = roster_find_career(roster_find_caste());
    if (!career) {
        fatal_error_log("Career is missing in base");
        return;
    }
    for (int i = 0; i < career->race_count(); ++i) {
        const entity_race* race = career->race(i);
        // A career keeps its asset classes by race. Those of the chosen race and those under
        // "Common" are taken together, in the order of the data, up to 19.
        if (!race || !(platform::equal_nocase(race->name, roster_race_text()) || platform::equal_nocase(race->name, "Common")))
            continue;
        for (const std::string& type : race->types)
            if (roster_asset_classes.size() < 19) roster_asset_classes.push_back(type);
    }
}

// Finds the craft whose role is the chosen asset class. Ten is the limit because each entry has
// its place in roster_asset_bitmaps. The choice itself is left alone here; the cascade resets or
// corrects it.
void roster_build_asset_type_list() {
    roster_asset_types.clear();
    roster_release_pictures(roster_asset_bitmaps);
    if (roster_asset_classes.empty()) return;
    const std::string wanted = roster_choice_text(roster_field_asset_class);
    for (int i = 0; i < asset_manager.count() && roster_asset_types.size() < 10; ++i) {
        const AssetClass* a = asset_manager.at(i);
        if (!a || !platform::equal_nocase(a->role_name, wanted)) continue;
        // The picture must be loaded before the entry is added: the list size is then still the
        // position the new entry will get. An asset called "none" has no picture and keeps its
        // place empty.
        if (roster_has_renderer() && !platform::equal_nocase(a->asset_name, "none"))
            roster_asset_bitmaps[roster_asset_types.size()].load(nullptr, roster_asset_picture(a->asset_name).c_str());
        roster_asset_types.push_back(a);
    }
}

void roster_build_gear_list() {
    roster_gear_list.clear();
    const gear_career* career = gear_find_career(roster_choice_text(roster_field_career).c_str());
    if (!career) return;
    for (size_t i = 0; i < career->profiles.size() && i < 10; ++i)
        roster_gear_list.push_back("PROFILE " + std::to_string(i + 1));
}

namespace {

// The gear selection holds a bare pointer to the career name, so the string is static to outlive
// this call. Assigning a new name may move its text, which is why the pointer is set again each
// time.
void roster_sync_gear_selection() {
    static std::string career;
    career = roster_choice_text(roster_field_career);
    roster_gear_selected.career_name = career.c_str();
    roster_gear_selected.gear = roster_choice[roster_field_gear];
}

void roster_ship_field_update() {
    const std::string asset_class = roster_choice_text(roster_field_asset_class);
    // The asset class text is searched for these words, so a class that merely contains one of
    // them counts as a capital ship and gets a ship name field.
    const bool capital = roster_contains_nocase(asset_class, "CRUISER") || roster_contains_nocase(asset_class, "CARRIER") ||
                         roster_contains_nocase(asset_class, "TRANSPORT");
    if (capital) {
        if (!roster_ship_field && roster_form_open)
            roster_ship_field = fe_text_field_add(roster_row_y(roster_ship_row()) - 2, roster_value_x, roster_field_mask,
                                                  roster_ship_name, 6, 1, [](fe_hotspot*) { return 0; });
        return;
    }
    if (roster_ship_field) {
        // The ship name field is added under number 6 and the player name field and arrows under
        // 5, so clearing 6 takes away this field alone.
        fe_hotspot_list_clear(6);
        roster_ship_field = nullptr;
        if (gfx && roster_form_open)
            gfx->fillRect(roster_value_x, roster_row_y(roster_ship_row()) - 2, roster_value_x + fe_text_width(roster_widest_value),
                          roster_row_y(roster_ship_row()) + roster_row_step - 3, int(0xff000000u));
    }
    // Runs for any class that is not a capital ship, even when no field was shown, so a name typed
    // for an earlier choice does not stay behind.
    roster_ship_name[0] = 0;
}

}  // namespace

// Brings the form into line after a field changed. The fields are numbered in order of dependence,
// so each comparison below means "this field or an earlier one changed", and the steps run from
// career down to loadout because each list reads the choices before it. A new gear or loadout
// choice rebuilds no list and just redraws the panel.
void roster_form_cascade(int field) {
    const bool all = field == roster_field_all;
    // EARTHCOM and INSURGENT are open to Terrans only, the same rule as in roster_field_offer. The
    // caste has to be moved to MILITARY before the career list is built from it.
    if (field == roster_field_race && roster_choice[roster_field_race] != roster_race_terran &&
        (roster_choice[roster_field_caste] == roster_caste_earthcom || roster_choice[roster_field_caste] == roster_caste_insurgent))
        roster_choice[roster_field_caste] = roster_caste_military;
    if (field <= roster_field_caste) {
        roster_choice[roster_field_career] = 0;
        roster_build_career_list();
    }
    if (field <= roster_field_career) {
        roster_panel_mode = 2;
        roster_build_region_list();
        roster_build_base_list();
        // When the form opens, the default asset class and type are kept; after a change by the
        // player the old positions belong to another list and go back to 0.
        if (!all) roster_choice[roster_field_asset_class] = 0;
        roster_build_asset_class_list();
        roster_build_gear_list();
        roster_choice[roster_field_gear] = 0;
        // The gear choice is set to 0 first, so that the selection names the new career with its
        // first profile when roster_equip_career_gear is called.
        roster_sync_gear_selection();
        roster_equip_career_gear(-1, 0);
    }
    if (field <= roster_field_region) roster_build_base_list();
    if (field <= roster_field_asset_class) {
        // A new region or base passes through here too, so it also returns the asset type to the
        // first entry, while the asset class stays.
        if (!all) roster_choice[roster_field_asset_type] = 0;
        roster_build_asset_type_list();
        roster_ship_field_update();
    }
    if (field <= roster_field_asset_type) roster_choice[roster_field_loadout] = 0;
    // A default past the end of a built list takes its first entry.
    const size_t sizes[roster_field_count] = {2, 12, size_t(roster_caste_count), roster_careers.size(), roster_regions.size(),
                                              roster_bases.size(), roster_asset_classes.size(), roster_asset_types.size(),
                                              11, roster_gear_list.size()};
    // With two asset types in the list, the default type 2 becomes 0. The builders above already
    // read such an entry as 0 through roster_clamped, so the lists they made agree with the
    // corrected choice. An empty list leaves 0 as well, so 0 does not prove that there is an
    // entry.
    for (int f = 0; f < roster_field_count; ++f)
        if (roster_choice[f] < 0 || size_t(roster_choice[f]) >= std::max<size_t>(sizes[f], 1)) roster_choice[f] = 0;
    roster_draw_panel();
}

// "CASTRINZ" becomes "CASTRIN (S)" and "CASTRIN" becomes "CASTRIN (P)". An empty name would come
// out as " (P)", so callers test for an empty list first.
std::string roster_region_label(const std::string& region) {
    if (roster_is_space_region(region)) return region.substr(0, region.size() - 1) + " (S)";
    return region + " (P)";
}

std::string roster_base_label(int table_index) {
    if (table_index < 0 || size_t(table_index) >= base_table.size()) return "";
    const base_entry& b = base_table[size_t(table_index)];
    char text[96];
    // Race and caste are cut to three letters: a TERRAN base held by MILITARY ends in "[TER/MIL]".
    // A label beyond 95 characters is cut off.
    std::snprintf(text, sizeof text, "%s [%.3s/%.3s]", b.name.value_or("").c_str(), b.race.value_or("").c_str(),
                  b.caste.value_or("").c_str());
    return text;
}

// The items the asset panel lists for the current choice. PROFILE 1 to 10 are entries 1 to 10 and
// stand for rows 0 to 9 of the loadout table, hence the subtraction; a row that does not exist
// gives an empty result.
std::vector<int32_t> roster_loadout_items() {
    const int index = roster_choice[roster_field_loadout];
    if (index > 0) {
        const loadout_entry* row = loadout_row(index - 1);
        return row ? std::vector<int32_t>(row->begin(), row->end()) : std::vector<int32_t>{};
    }
    if (!roster_contains_nocase(roster_choice_text(roster_field_asset_class), "FIGHTER")) return {};
    const AssetClass* asset =
        roster_asset_types.empty() ? nullptr : roster_asset_types[size_t(roster_clamped(roster_field_asset_type, roster_asset_types.size()))];
    // A fighter class without a matching craft shows nothing.
    if (!asset) return {};
    // DEFAULT takes the craft's own ten items if it has a loadout, otherwise row 1 of the table,
    // which is the row PROFILE 2 also uses.
    if (asset->has_loadout()) {
        std::vector<int32_t> items;
        for (int i = 0; i < 10; ++i) items.push_back(asset->loadout_item(i));
        return items;
    }
    const loadout_entry* row = loadout_row(1);
    return row ? std::vector<int32_t>(row->begin(), row->end()) : std::vector<int32_t>{};
}

bool roster_form_can_accept() {
    // A career that is not known gets no regions and so no bases, which means such a form is
    // refused here already.
    if (!roster_player_name[0] || roster_bases.empty()) return false;
    const int career = roster_chosen_career_number();
    // These four careers need a craft. The ground marines, 3 to 8, can be accepted with an empty
    // asset type list.
    const bool takes_asset = career == roster_career_commander || career == roster_career_support_pilot ||
                             career == roster_career_elite_pilot || career == roster_career_space_marine;
    return !takes_asset || !roster_asset_types.empty();
}

// ---- pop-ups ----

std::vector<int> roster_field_offer(int field) {
    // Holds entry numbers in the order the pop-up shows them, so a line in the pop-up is not
    // itself the entry number. roster_field_choose builds the same offer again to turn the picked
    // line back into an entry.
    std::vector<int> offer;
    // The second argument is the end of the range, not a count: all(1, 13) offers 1 to 12.
    auto all = [&](size_t first, size_t count) {
        for (size_t i = first; i < count; ++i) offer.push_back(int(i));
    };
    switch (field) {
    case roster_field_sex: all(0, 2); break;
    case roster_field_race:
        if (roster_mp_form_flag) {
            for (int i = 1; i <= 12; ++i)
                for (const char* r : {"terran", "empirian", "vesperon", "gammulan"})
                    if (platform::equal_nocase(roster_race_list[i], r)) offer.push_back(i);
        } else {
            all(1, 13);
        }
        break;
    case roster_field_caste:
        // The multiplayer form offers five castes, in the order of roster_caste_list: 0, 1, 2, 7
        // and 13. Without a Terran player the first two drop out and 2, 7 and 13 remain.
        if (roster_mp_form_flag) {
            const bool terran = roster_choice[roster_field_race] == roster_race_terran;
            for (int i = 0; i < roster_caste_count; ++i)
                for (const char* c : {"insurgent", "earthcom", "military", "trader", "raider"})
                    if (platform::equal_nocase(roster_caste_list[i], c) && (terran || i > roster_caste_insurgent))
                        offer.push_back(i);
        } else {
            all(roster_choice[roster_field_race] == roster_race_terran ? 0 : 2, roster_caste_count);
        }
        break;
    case roster_field_career: all(0, roster_careers.size()); break;
    case roster_field_region: all(0, roster_regions.size()); break;
    case roster_field_base: all(0, roster_bases.size()); break;
    case roster_field_asset_class: all(0, roster_asset_classes.size()); break;
    case roster_field_asset_type: all(0, roster_asset_types.size()); break;
    case roster_field_loadout:
        if (roster_contains_nocase(roster_choice_text(roster_field_asset_class), "FIGHTER")) all(0, 11);
        break;
    case roster_field_gear: all(0, roster_gear_list.size()); break;
    default: break;
    }
    // A single entry leaves nothing to choose, so it counts as no offer and roster_field_popup
    // opens no list.
    if (offer.size() < 2) offer.clear();
    return offer;
}

// Takes a line of the pop-up and carries the choice through the whole form. The cascade redraws
// the panel but not the value rows, so roster_draw_values must follow it, or the rows would show
// the old texts.
void roster_field_choose(int field, int choice) {
    const std::vector<int> offer = roster_field_offer(field);
    // A negative or too large line changes nothing, so the pop-up's answer can be passed in
    // unchecked.
    if (choice < 0 || size_t(choice) >= offer.size()) return;
    const int index = offer[size_t(choice)];
    // Picking the current entry again must not run the cascade, which would throw away the choices
    // that depend on this field. The base is the exception and always goes on.
    if (index == roster_choice[field] && field != roster_field_base) return;
    roster_choice[field] = index;
    roster_form_cascade(field);
    roster_draw_values();
}

namespace {

// The index is used without a range check, so it has to come from roster_field_offer with the
// lists unchanged since. Unlike roster_choice_text it gives regions and bases their display
// labels.
std::string roster_entry_text(int field, int index) {
    switch (field) {
    case roster_field_sex: return roster_sex_list[index];
    case roster_field_race: return roster_race_list[index];
    case roster_field_caste: return roster_caste_list[index];
    case roster_field_career: return roster_careers[size_t(index)];
    case roster_field_region: return roster_region_label(roster_regions[size_t(index)]);
    case roster_field_base: return roster_base_label(roster_bases[size_t(index)].table_index);
    case roster_field_asset_class: return roster_asset_classes[size_t(index)];
    case roster_field_asset_type: return roster_asset_types[size_t(index)]->class_name;
    case roster_field_loadout: return roster_loadout_list[index];
    case roster_field_gear: return roster_gear_list[size_t(index)];
    default: return "";
    }
}

}  // namespace

int roster_field_popup(fe_hotspot* copy) {
    // The arrows are set to call back on hover, so this also runs without a press; only a held
    // left button opens the list.
    if (!copy || (fe_mouse_button() & 1) == 0) return 0;
    const int field = copy->value;
    const std::vector<int> offer = roster_field_offer(field);
    if (offer.empty()) return 0;
    std::vector<std::string> texts;
    for (int index : offer) texts.push_back(roster_entry_text(field, index));
    int choice = -1;
    if (field == roster_field_region || field == roster_field_base) {
        std::vector<fe_tree_item> items(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) items[i].text = texts[i].c_str();
        // The tree list takes a press as a pick: the press that opened it
        // must end first, or the row beside the arrow would be taken.
        fe_wait_button_up();
        choice = fe_popup_tree_list(items.data(), int(items.size()), 10, copy->top, copy->right, 0, -1);
    } else {
        // The pointers are taken after the texts are complete, because adding to that vector could
        // move the strings. The null at the end closes the list.
        std::vector<const char*> pointers;
        for (const std::string& t : texts) pointers.push_back(t.c_str());
        pointers.push_back(nullptr);
        choice = fe_popup_text_list(pointers.data(), int(texts.size()), copy->top, copy->left, 0, -1);
    }
    roster_field_choose(field, choice);
    return 0;
}

// ---- drawing ----

void roster_draw_values() {
    if (!gfx || !roster_zudi()) return;
    // The font has to be chosen before the measuring below, as width and height depend on it.
    fe_font_select(nullptr);
    const int w = fe_text_width(roster_widest_value);
    const int h = gfx->getTextHeight("W", 1);
    // Blacks out one value row, because a shorter new text would leave the end of the old one
    // visible.
    auto clear_row = [&](int row) {
        gfx->fillRect(roster_value_x, roster_row_y(row), roster_value_x + w, roster_row_y(row) + h - 1, int(0xff000000u));
    };
    for (int f = 0; f < roster_field_count; ++f) {
        const int row = roster_field_rows[f].row;
        clear_row(row);
        std::string text = roster_choice_text(f);
        if (f == roster_field_region && !roster_regions.empty()) text = roster_region_label(text);
        if (f == roster_field_base) {
            // The base fills two rows, its label and below it the zone. Row 7 is cleared even
            // without a base, so that the old zone disappears.
            clear_row(7);
            if (!roster_bases.empty()) {
                const roster_base_choice& b = roster_bases[size_t(roster_clamped(f, roster_bases.size()))];
                text = roster_base_label(b.table_index);
                fe_draw_text(b.zone.c_str(), roster_value_x, roster_row_y(7), roster_grey, 0, 0);
            }
        }
        fe_draw_text(text.c_str(), roster_value_x, roster_row_y(row), roster_grey, 0, 0);
    }
}

namespace {

void roster_draw_gear_panel() {
    const gear_career* career = gear_find_career(roster_choice_text(roster_field_career).c_str());
    if (!career || career->profiles.empty()) return;
    const size_t index = size_t(roster_choice[roster_field_gear]) < career->profiles.size() ? size_t(roster_choice[roster_field_gear]) : 0;
    const gear_profile& p = career->profiles[index];
    const struct {
        const char* key;
        const std::vector<gear_item>* items;
    } lists[] = {{"ROSTER_GEAR1", &p.standard}, {"ROSTER_GEAR2", &p.primary}, {"ROSTER_GEAR3", &p.secondary},
                 {"ROSTER_GEAR4", &p.auxiliary}, {"ROSTER_GEAR5", &p.armor},  {"ROSTER_GEAR6", &p.ammo}};
    int y = roster_first_row_y;
    const fe_font_record default_font{};
    for (const auto& l : lists) {
        // An empty group gets neither heading nor space. The heading stands on the line of the
        // group's first item, and y moves on only with the items.
        if (l.items->empty()) continue;
        fe_font_select(&default_font);
        fe_draw_text(msgtree_lookup(l.key), 420, y, roster_orange, 1, 0);
        fe_font_select(nullptr);
        for (const gear_item& item : *l.items) {
            fe_draw_text(item.name.c_str(), 430, y, roster_grey, 0, 0);
            const std::string count = std::to_string(item.count);
            fe_draw_text(count.c_str(), 430 + fe_text_width(item.name.c_str()) + 5, y, roster_grey, 0, 0);
            y += roster_row_step;
        }
    }
}

void roster_draw_asset_panel() {
    const size_t type = size_t(roster_clamped(roster_field_asset_type, roster_asset_types.size()));
    if (type < roster_asset_types.size() && roster_asset_bitmaps[type].texture >= 0) {
        const fe_bitmap& b = roster_asset_bitmaps[type];
        // Centres the picture in the panel: one 200 wide starts at 300 + (320 - 200) / 2 = 360.
        b.blit(roster_first_row_y, roster_panel_x + (roster_panel_w - b.width) / 2, false);
    }
    // Equal items are counted into one line, and the map sorts them by item number. Numbers of 0
    // and below are empty places and are left out.
    std::map<int32_t, int> counts;
    for (int32_t item : roster_loadout_items())
        if (item > 0) ++counts[item];
    fe_font_select(nullptr);
    // The list grows upwards from the bottom: three kinds of item stand at 370, 355 and 340, with
    // the lowest number at the bottom.
    int y = 370;
    for (const auto& [item, count] : counts) {
        const item_entry* row = item_row(item);
        char line[64];
        // The precision limits the name to the size of its field, so it may fill the field without
        // a closing zero. An unknown item shows just its count.
        std::snprintf(line, sizeof line, "%dx %.*s", count, int(sizeof row->name), row ? row->name : "");
        fe_draw_text(line, 610, y, roster_orange, 1, 0);
        y -= roster_row_step;
    }
}

}  // namespace

// Puts the empty background back first, as the panel's pictures and texts are drawn over it and
// the previous contents would show through. Without a renderer or an open form it does nothing, so
// the cascade can call it at any time.
void roster_draw_panel() {
    if (!gfx || !roster_form_open) return;
    if (roster_panel_background.texture >= 0)
        roster_panel_background.blit(roster_panel_y, roster_panel_x, false);
    if (roster_panel_mode == 1) {
        roster_draw_gear_panel();
    } else if (roster_panel_mode == 2) {
        if (!roster_zudi()) return;
        const size_t career = size_t(roster_clamped(roster_field_career, roster_careers.size()));
        if (career < roster_careers.size() && roster_career_bitmaps[career].texture >= 0) {
            const fe_bitmap& b = roster_career_bitmaps[career];
            b.blit(roster_first_row_y, roster_panel_x + (roster_panel_w - b.width) / 2, false);
        }
    } else {
        roster_draw_asset_panel();
    }
}

namespace {

int roster_panel_clicked(fe_hotspot* copy) {
    if (!copy || copy->hover == 0) return 0;
    roster_panel_mode = copy->value;
    roster_draw_panel();
    return 0;
}

int roster_no_action(fe_hotspot*) { return 0; }

const char* roster_entity_file() { return multiplayer_program ? "entityMP.ini" : "entity.ini"; }

}  // namespace

// Puts the form on screen and leaves it ready for fe_run. The entity data must be loaded before
// the cascade at the end, which builds its first lists from it.
void roster_form_show() {
    const bool picture = roster_has_renderer();
    if (picture) {
        roster_panel_buttons[0].load(nullptr, "srb50.bmp");
        roster_panel_buttons[1].load(nullptr, "srb51.bmp");
        roster_panel_buttons[2].load(nullptr, "srb60.bmp");
    }
    roster_form_open = true;
    roster_ship_field = nullptr;
    entity_load_for_roster(gamedata_set, roster_entity_file());
    if (picture) {
        // Grabbed before anything is drawn, so roster_form_hide can put the old screen back. The
        // extra pixel each way takes in the far edges of the frame.
        roster_box_background.grab_screen(roster_box_y, roster_box_x, roster_box_h + 1, roster_box_w + 1);
        gfx->fillRect(roster_box_x, roster_box_y, roster_box_x + roster_box_w, roster_box_y + roster_box_h, int(0xff000000u));
        gfx->drawRect(roster_box_x, roster_box_y, roster_box_x + roster_box_w, roster_box_y + roster_box_h, int(roster_orange));
        fe_font_select(nullptr);
        fe_draw_text(msgtree_lookup("ROSTER_PLAYERNAME"), roster_label_x, roster_row_y(0), roster_orange, 1, 0);
        fe_draw_text(msgtree_lookup("ROSTER_ASSETNAME"), roster_label_x, roster_row_y(roster_ship_row()), roster_orange, 1, 0);
        if (roster_zudi()) {
            for (const roster_field_row& r : roster_field_rows)
                fe_draw_text(r.label, roster_label_x, roster_row_y(r.row), roster_orange, 1, 0);
            fe_draw_text(msgtree_lookup("ROSTER_MZONE"), roster_label_x, roster_row_y(7), roster_orange, 1, 0);
        }
    }
    fe_font_select(nullptr);
    fe_clear_layers(1, true);
    fe_set_colour(roster_grey);
    // Static because the buttons are given their addresses and stay in use in fe_run, after this
    // function has returned.
    static fe_bitmap ok, cancel;
    if (picture) {
        ok.load(nullptr, "srb01.bmp");
        cancel.load(nullptr, "srb11.bmp");
        // The values fit the test in roster_new_profile_form: a positive result asks to accept,
        // zero or less leaves the form.
        fe_bitmap_button(&ok, 385, 390, 4, 1, nullptr);
        fe_bitmap_button(&cancel, 385, 470, 4, -1, nullptr);
    }
    // The ship name field is added whatever the asset class is; the cascade below takes it away
    // again if the first class is not a capital ship.
    roster_ship_field = fe_text_field_add(roster_row_y(roster_ship_row()) - 2, roster_value_x, roster_field_mask,
                                          roster_ship_name, 6, 1, roster_no_action);
    fe_text_field_add(roster_row_y(0) - 2, roster_value_x, roster_field_mask, roster_player_name, 5, 1, roster_no_action);
    if (roster_zudi()) {
        const int arrow_x = roster_value_x + (gfx ? fe_text_width(roster_widest_value) : 0) + 10;
        for (int f = 0; f < roster_field_count; ++f) {
            // The arrow's value is the field number, which roster_field_popup reads back to know
            // which list to open.
            fe_hotspot* spot = fe_bitmap_button(&fe_arrows[1][1], roster_row_y(roster_field_rows[f].row), arrow_x, 5, f,
                                                roster_field_popup);
            if (spot) spot->flags |= fe_spot_hover_callback;
        }
        if (picture) {
            fe_bitmap_button(&roster_panel_buttons[2], 385, 80, 5, 2, roster_panel_clicked);
            fe_bitmap_button(&roster_panel_buttons[1], 385, 160, 5, 1, roster_panel_clicked);
            fe_bitmap_button(&roster_panel_buttons[0], 385, 240, 5, 0, roster_panel_clicked);
        }
    }
    // Has to be grabbed after the box is drawn and before the cascade draws the first panel, or
    // the career picture would become part of the background.
    if (picture) roster_panel_background.grab_screen(roster_panel_y, roster_panel_x, roster_panel_h, roster_panel_w);
    roster_form_cascade(roster_field_all);
    roster_draw_values();
}

// Restores the screen and frees the pictures, but keeps the lists, choices and names, which
// roster_apply_new_profile still needs. It can be called without an open form, as
// roster_form_reset does: a background that was never grabbed or is already released is not drawn.
void roster_form_hide() {
    roster_release_pictures(roster_career_bitmaps);
    roster_release_pictures(roster_asset_bitmaps);
    if (gfx && roster_box_background.texture >= 0) roster_box_background.blit(roster_box_y, roster_box_x, false);
    roster_box_background.release();
    roster_panel_background.release();
    roster_form_open = false;
    roster_ship_field = nullptr;
    for (fe_bitmap& b : roster_panel_buttons) b.release();
}

int roster_new_profile_form() {
    roster_form_show();
    int result = 0;
    for (;;) {
        result = fe_run();
        // Accepting an incomplete form just runs the loop again, while leaving it works with any
        // contents.
        if (result <= 0 || roster_form_can_accept()) break;
    }
    roster_form_hide();
    return result;
}

// ---- applying ----

int64_t roster_caste_finances(int caste) {
    // The starting credits by caste number, for example 100000 for TRADER (13). The answer -1
    // means the caste has no sum of its own, and roster_finish_profile then gives the pay instead.
    switch (caste) {
    case 3: case 11: case 15: return 75000;
    case 5: return 150000;
    case 7: return 25000;
    case 8: case 10: return 50000;
    case 9: case 13: return 100000;
    default: return -1;
    }
}

namespace {

// Clears the whole field and copies at most N - 1 characters, so the text is always closed by a
// zero and nothing of a longer old text remains. What does not fit is cut off.
template <size_t N>
void roster_put(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Copies the form into the player object. The asset may be null, in which case the asset fields
// become "NONE". It relies on the lists still being those of the form, since most texts come from
// roster_choice_text.
void roster_write_choices(GAMER_CLASS& g, const AssetClass* asset) {
    roster_put(g.name, roster_player_name);
    g.sex = int16_t(roster_choice[roster_field_sex]);
    g.race = int16_t(roster_choice[roster_field_race]);
    g.caste = int16_t(roster_choice[roster_field_caste]);
    const int career = roster_chosen_career_number();
    g.career = int16_t(career);
    const std::string_view type = asset ? asset->type_name : "";
    const bool capital = platform::equal_nocase(type, "CARRIER") || platform::equal_nocase(type, "CRUISER") ||
                         platform::equal_nocase(type, "TRANSPORT") || platform::equal_nocase(type, "STATION");
    if (capital && roster_ship_name[0]) {
        char ship[sizeof roster_ship_name];
        // The prefix is set in a copy, because this function can run twice for one profile and the
        // typed name must be the same both times.
        std::snprintf(ship, sizeof ship, "%s", roster_ship_name);
        craft_name_set_prefix(ship, sizeof ship, g.caste, g.race);
        roster_put(g.asset_name, ship);
    } else {
        roster_put(g.asset_name, "NONE");
    }
    const bool ground_marine = career >= roster_career_first_marine && career <= roster_career_last_ground_marine;
    roster_put(g.asset_class_name, ground_marine || !asset ? "NONE" : asset->class_name);
    roster_put(g.asset_model, ground_marine || !asset ? "NONE" : asset->asset_name);
    const std::string base = roster_choice_text(roster_field_base);
    roster_put(g.launch_base, base);
    roster_put(g.dock_location, base);
    const std::string region = roster_choice_text(roster_field_region);
    roster_put(g.start_region, region);
    // The navigation name loses the closing "Z" of a space region, while start_region keeps it.
    g.set_nav_name(roster_is_space_region(region) ? region.substr(0, region.size() - 1).c_str() : region.c_str());
    roster_put(g.launch_zone, roster_bases.empty() ? "" : roster_bases[size_t(roster_clamped(roster_field_base, roster_bases.size()))].zone);
    g.mode = roster_zudi() ? 0 : 1;
    static const char* const codes[10] = {"cmdr", "psp", "efp", "mrn", "mrn", "mrn", "mrn", "mrn", "mrn", "sfm"};
    char id[sizeof g.scenario_file + 8];
    // A commander in the roster layout gets "cmdr_R0000", in the campaign layout "cmdr_C0000".
    std::snprintf(id, sizeof id, "%s_%c0000", career >= 0 ? codes[career] : "", roster_zudi() ? 'R' : 'C');
    roster_put(g.scenario_file, id);
    roster_put(g.self_model, roster_career_self_model(career, g.sex));
    std::string face;
    // Only a commander has a face here, for example "officer_mcmdr_terran.tga"; the other careers
    // get an empty name.
    if (career == roster_career_commander)
        face = platform::lower_ascii(std::string("officer_") + (g.sex != 0 ? "f" : "m") + "cmdr_" + roster_race_text() + ".tga");
    roster_put(g.self_texture, face);
    // PROFILE 1 is row 0 of the loadout table. With DEFAULT, or when the row is missing, the
    // weapons stay as they are.
    if (roster_choice[roster_field_loadout] > 0)
        if (const loadout_entry* row = loadout_row(roster_choice[roster_field_loadout] - 1))
            for (int i = 0; i < 10; ++i) g.fc[0].weapons[i] = int16_t((*row)[size_t(i)]);
}

}  // namespace

// Turns the accepted form into a new game. roster_new_profile_form has to have filled the lists
// and choices before; without a player object nothing happens.
int roster_apply_new_profile() {
    if (!gamer) return 0;
    const int career = roster_chosen_career_number();
    roster_selected_asset = nullptr;
    if (career >= 0) {
        const std::string type = roster_choice_text(roster_field_asset_type);
        for (const AssetClass* a : roster_asset_types)
            if (a && type == a->class_name) roster_selected_asset = a;
    }
    const AssetClass* asset = roster_selected_asset;
    // For a new profile row the choices are in the player object before new_game runs. They are
    // written again after it, for new and old rows alike, so they hold whatever new_game has set.
    if (roster_profile_row_new) roster_write_choices(*gamer, asset);
    roster_profile_changed = true;
    if (asset) {
        roster_put(gamer->asset_model, asset->asset_name);
        roster_put(gamer->asset_class_name, asset->class_name);
    }
    gamer->new_game(roster_profile_number);
    GAMER_CLASS& g = *gamer;
    roster_write_choices(g, asset);
    return_screen = roster_is_space_region(roster_choice_text(roster_field_region)) ? int(roster_start_in_space) : int(screen_start_base);
    // Without a career or an asset the type is "None", which fits none of the craft branches
    // below, and the crew and craft group stay as new_game left them.
    const std::string_view type = career >= 0 && asset ? asset->type_name : "None";
    if (platform::equal_nocase(type, "CARRIER") || platform::equal_nocase(type, "CRUISER") ||
        platform::equal_nocase(type, "TRANSPORT")) {
        g.capital_command = 1;
        g.craft_group = 0;
    } else if (platform::equal_nocase(type, "FIGHTER") || platform::equal_nocase(type, "CLOSE AIR")) {
        g.capital_command = 0;
        g.craft_group = 1;
        g.place_person(0, 59);
        g.set_person_duty(0, 745);
        for (int pilot = 0; pilot < 2; ++pilot) {
            g.place_person(9 + pilot, 9);
            g.clear_person_duty(9 + pilot);
        }
    } else if (asset && !platform::equal_nocase(asset->class_name, "none")) {
        // Any other real craft is group 3, and a shuttle then changes that to 2, so the general
        // value has to be set first.
        g.craft_group = 3;
        if (platform::equal_nocase(type, "SHUTTLE")) {
            g.capital_command = 2;
            g.craft_group = 2;
            g.place_person(0, 75);
            g.set_person_duty(0, 842);
        }
    }
    // The first shuttle's two status characters: the shuttle is the crew's,
    // not a commander's.
    if (career != roster_career_commander) g.sc[0].reserved[0] = g.sc[0].reserved[1] = 'c';
    // A gear choice made in the form does not reach the gear selection by itself, so it is copied
    // here before the career's gear is equipped.
    roster_sync_gear_selection();
    roster_equip_career_gear(career, 1);
    g.compute_hold_space();
    const std::string base = roster_choice_text(roster_field_base);
    // The first navigation point with the name of the launch base becomes the market base. If none
    // has it, the market base is not set here.
    for (size_t i = 0; i < nav_points.size(); ++i)
        if (!base.empty() && platform::equal_nocase(nav_points[i].name, base)) {
            g.set_market_base(int(i));
            break;
        }
    g.log_date_line();
    return 0;
}

// The step after a profile is made or restored: it saves the settings, sets the money and rank and
// names the next screen. Since applying a new profile sets roster_profile_changed, that counts as
// a change even when the profile number is the same.
int roster_finish_profile(bool restored) {
    const bool changed = config.playerProfile() != roster_profile_on_entry || roster_profile_changed;
    config.setExitOption(changed ? 8192 : 0);
    config.save();
    if (gamer) {
        // A restored player keeps the credits already in the object. A new one gets the sum of the
        // caste, or the pay where the caste has none, as with MILITARY.
        if (!restored) {
            const int64_t amount = roster_caste_finances(gamer->caste);
            gamer->credits = amount >= 0 ? amount : int64_t(gamer->pay);
        }
        gamer->update_rank();
    }
    roster_next_screen = screen_roster;
    return 1;
}

void roster_form_reset() {
    // Hiding comes first, while the grabbed background and the pictures are still there to be put
    // back and released.
    roster_form_hide();
    roster_form_reset_choices();
    roster_mp_form_flag = 0;
    roster_panel_mode = 2;
    roster_player_name[0] = roster_ship_name[0] = 0;
    roster_selected_asset = nullptr;
    roster_careers.clear();
    roster_regions.clear();
    roster_bases.clear();
    roster_asset_classes.clear();
    roster_asset_types.clear();
    roster_gear_list.clear();
    roster_profile_number = 0;
    roster_profile_row_new = true;
    roster_profile_changed = false;
    roster_profile_on_entry = 99;
    roster_next_screen = screen_roster;
    roster_gear_selected = {};
}
