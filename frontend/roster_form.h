#pragma once
// The new-profile form: the modal panel in which a commander, pilot or
// marine is made for an empty profile (name, sex, race, caste, career,
// launch region and base, asset class and type, loadout, on-foot gear and
// the name of a capital ship), and the steps that turn its choices into the
// player object. Two layouts: the roster layout (every list field and a
// picture panel on the right) while `roster_flag` is set, else the campaign
// layout (the two names; every list keeps its default entry).
//
// The lists are built from the data tables (entity table, LBASES.INI, the
// assets, FPGear.ini); each builder is a plain function over those tables so
// a test drives them without a renderer. Pictures load only with one.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/kit.h"

class AssetClass;
struct entity_caste;
struct entity_career;

// ---- fields and choices ----
enum : int {
    roster_field_all = -1,
    roster_field_sex = 0,
    roster_field_race,
    roster_field_caste,
    roster_field_career,
    roster_field_region,
    roster_field_base,
    roster_field_asset_class,
    roster_field_asset_type,
    roster_field_loadout,
    roster_field_gear,
    roster_field_count,
};
extern const int roster_choice_defaults[roster_field_count];
extern int roster_choice[roster_field_count];
void roster_form_reset_choices();

// The fixed lists, each ended by a null entry.
extern const char* const roster_sex_list[3];
extern const char* const roster_race_list[14];   // "" then the races 1..12
extern const char* const roster_caste_list[23];  // the caste number is the index
extern const char* const roster_loadout_list[12];
constexpr int roster_race_terran = 1;
constexpr int roster_caste_count = 22;

// The caste group of a caste number (-1 for an empty entry or another number).
int roster_caste_group(int caste);
// Launch permission of caste group a for a base of faction group b (0 outside).
int roster_launch_matrix(int a, int b);
// RAIDER, ASSASSIN and MERCENARY launch from bases of any race.
bool roster_caste_race_free(int caste);
// Allowed region kinds per career number: space (name ending in "Z") or planet.
bool roster_career_region_allowed(int career, bool space);
// True when the region name starts with one of the multiplayer region names.
bool roster_is_mp_region(const char* region);
// The career's number in the career-name list, -1 when absent (no case).
int roster_career_number(const char* name);

// ---- form state ----
// Set by the server browser before it opens the form (multiplayer program).
extern uint8_t roster_mp_form_flag;
// Read by the profile screen: the form is running.
extern bool roster_form_open;
// Right panel: 0 asset picture and loadout, 1 gear lists, 2 career picture.
extern int roster_panel_mode;
constexpr int roster_name_chars = 19;
// The player name, and the ship name with room for its four-character
// class prefix in front of the 19 typed characters.
extern char roster_player_name[roster_name_chars + 1];
extern char roster_ship_name[roster_name_chars + 4 + 1];
extern const AssetClass* roster_selected_asset;

// The built lists.
struct roster_base_choice {
    int table_index;   // row of base_table
    std::string zone;  // the base's zone text
};
extern std::vector<std::string> roster_careers;       // at most 10
extern std::vector<std::string> roster_regions;
extern std::vector<roster_base_choice> roster_bases;  // of the chosen region
extern std::vector<std::string> roster_asset_classes; // at most 19
extern std::vector<const AssetClass*> roster_asset_types;  // at most 10
extern std::vector<std::string> roster_gear_list;

// The current entry of a list field (an index past a built list's end takes
// entry 0); "" when the list is empty.
std::string roster_choice_text(int field);
// The chosen caste and career entries of the entity table, or null.
const entity_caste* roster_caste_entry();
const entity_career* roster_career_entry();

void roster_build_career_list();
void roster_build_region_list();
void roster_build_base_list();
void roster_build_asset_class_list();
void roster_build_asset_type_list();
void roster_build_gear_list();
// Runs the dependent steps after `field` changed (-1: every field).
void roster_form_cascade(int field);

// Shown forms of a region ("NAME (S)" / "NAME (P)") and a base
// ("NAME [RAC/FAC]").
std::string roster_region_label(const std::string& region);
std::string roster_base_label(int table_index);
// The picture of a career-list entry ("career_mcmdr_TERRAN.bmp") and of an
// asset (its name with the extension replaced by "bmp").
std::string roster_career_picture(const std::string& career, int sex, int race);
std::string roster_asset_picture(const char* asset_name);
// The ten loadout items the asset panel shows (empty: nothing shown).
std::vector<int32_t> roster_loadout_items();
// OK takes the form only with a name, a base, and an asset for a career
// that takes one.
bool roster_form_can_accept();

// ---- the form on screen ----
// Hover callback of the arrow buttons: the field's pop-up list.
int roster_field_popup(fe_hotspot* copy);
// Picks entry `choice` of the list `field` offers (the index among the
// offered entries, -1 none), as a click in its pop-up does.
void roster_field_choose(int field, int choice);
// The entries `field` offers in its pop-up, as indexes of its full list.
std::vector<int> roster_field_offer(int field);
void roster_draw_values();
void roster_draw_panel();
// The form's first steps: pictures, box, labels, buttons, fields, values.
void roster_form_show();
// The last steps: pictures released, the box's background back.
void roster_form_hide();
// Runs the form modally: 1 when accepted, 0 or less when cancelled.
int roster_new_profile_form();

// ---- applying ----
// The profile the form makes, and whether its row was a new one (the
// profile screen sets both).
extern int roster_profile_number;
extern bool roster_profile_row_new;
// Set by applying a form or restoring a slot: ExitOption must say so.
extern bool roster_profile_changed;
// PlayerProfile when the profile screen was entered.
extern int roster_profile_on_entry;
// The screen that follows a finished profile.
extern int roster_next_screen;
int roster_apply_new_profile();
int roster_finish_profile(bool restored);
// The finances a new player of that caste starts with (-1: his salary).
int64_t roster_caste_finances(int caste);

// The form's state back to its start, its pictures released (tests).
void roster_form_reset();
