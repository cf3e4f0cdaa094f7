#pragma once
// TACTICAL, the tactical computer (screen id 19): its frame of four tabs,
// the crew tab that lists the crew group by group with gauges, places and
// inventories and assigns duties through a pop-up, the rule that decides
// which duties a crew member may take, and the crew's preparation when play
// starts from the computer; the medical bay that treats, clones and
// releases patients; launch control, the flight-operations board of the
// fighters, shuttles and ground vehicles. The load-out tab is in
// tactical_loadout.h.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/kit.h"

// ---- the crew groups and their lists ----

constexpr int crew_group_count = 8;  // groups 1..8
constexpr int crew_max_columns = 8;
struct crew_group_layout {
    int first_slot;
    int total_rows;
    int rows_per_page;
    int row_height;
    int header_top;
    int column_count;
    int columns[crew_max_columns];  // column ids from the left
};
// Index 1..8 (0 unused).
extern const crew_group_layout crew_groups[crew_group_count + 1];

struct crew_column {
    const char* line1;
    const char* line2;  // null for column 13: the crew view's name
    int width;
    int align;  // 0 left, 1 right, 2 centred
};
constexpr int crew_column_count = 14;
extern const crew_column crew_columns[crew_column_count];

// Officer 0 is the player's rank title; 1..8 the officers' short titles.
const char* tactical_officer_title(int officer);

// A choice of the assignment pop-up.
struct duty_choice {
    int duty;
    char text[32];
};
bool duty_choice_less(const duty_choice& a, const duty_choice& b);

// ---- the screen's state ----

extern int crew_group;         // 1..8
extern int crew_page;          // from 0
extern int crew_view;          // 0 assignment, 1 location, 2 inventory; kept between visits
extern int crew_hovered_row;   // -1 none; pilots by index, officers by index + 16
// Calls of the launch step (the shell's tests count them).
extern int tactical_launch_steps;

// ---- the screen ----

int tactical_screen();
// Before a game world exists (no start location yet) with the tactical
// computer (carrier component 12) or the main computer (3) destroyed.
bool tactical_computer_blocked();
// The tab values the frame offers, in order: 3 crew, 2 launch control
// (left out when the asset's pilot quota has no second number), 1 load-out,
// 4 medical bay.
std::vector<int> tactical_tab_values();
int tactical_crew_screen();
// The crew tab's entry (panel, group tabs, group 1, portraits, refresh) and
// its way out, around its modal loop.
void tactical_crew_open();
void tactical_crew_close();
// The callbacks of the crew rows' spots: the assignment and inventory
// pop-ups and the portrait hover (the spot's value is the index in the group).
int crew_assignment_popup(fe_hotspot* spot);
int crew_inventory_popup(fe_hotspot* spot);
int crew_portrait_hover(fe_hotspot* spot);
void crew_group_show(int group);
// Another group from the tab strip: page 0 and the group shown.
void crew_group_choose(int group);
void crew_row_draw(int group, int index, int display_row, bool redraw);
int16_t crew_next_duty(int slot, int duty, int direction);
int tactical_launch_step();

// ---- what the crew tab draws, apart from drawing it ----

// The table's left edge: centred on x 310.
int crew_table_left(int group);
int crew_table_width(int group);
// The slots a page shows, real persons only, packed in slot order.
std::vector<int> crew_page_slots(int group, int page);
bool crew_page_has_next(int group, int page);

struct crew_row_cell {
    std::string text;
    uint32_t colour = 0;
    bool coloured = false;
};
struct crew_row {
    crew_row_cell cells[crew_max_columns];  // by the group's columns
    bool active = false;                    // assignment allowed
};
// The row of the person at `index` within the group, as the crew view shows it.
crew_row crew_row_texts(int group, int index, int view);
// The text a column cell shows ("--" as "N/A", gauges with "%").
std::string crew_cell_shown(int column, const std::string& text);
// The assignment pop-up's choices for the person in the slot, sorted; the
// person's duty (and its earlier duties) as they were afterwards. Each duty
// is held in the duty field while its text is taken, without the person's
// set-duty: offering a duty neither sends him off nor makes officers report.
std::vector<duty_choice> crew_duty_choices(int slot);
// The inventory pop-up's lines ("%dx %s") of the person in the slot.
std::vector<std::string> crew_inventory_lines(int slot);

// ---- the medical bay tab (tab value 4) ----

constexpr int medbay_rows_per_page = 20;
constexpr int medbay_medical_officer = 6;
constexpr int medbay_location = 17;  // the carrier's medical bay
enum : int { medbay_medipak = 25, medbay_nutripak = 26, medbay_vacpak = 38 };
enum : int { medbay_heal, medbay_clone, medbay_release, medbay_cure, medbay_treatment_count };

extern std::vector<int> medbay_patients;  // personnel slots, ascending
extern int medbay_page;                   // from 0
extern int medbay_selected;               // list index, -1 none
// "tmb<t><s>.bmp": treatment t, state 0 inactive, 1 active.
extern fe_bitmap medbay_buttons[medbay_treatment_count][2];

int medical_bay_screen();
// The tab's entry (panel, pictures, list, officer line, page, refresh) and
// its way out, around its modal loop.
void medical_bay_open();
void medical_bay_close();
void medbay_build_list();
// Whether the person of the slot belongs in the list: intruders never.
bool medbay_listed(int slot);
void medbay_row_draw(int index, bool redraw);
void medbay_show_treatments(int index);
bool medbay_can_heal(int slot);
bool medbay_can_clone(int slot);
bool medbay_can_release(int slot);
bool medbay_can_cure(int slot);
bool medbay_can_treat(int treatment, int slot);
// The test made again, then the treatment; false (and nothing done) when
// the test fails.
bool medbay_treat(int treatment, int slot);
// The texts of a patient's row.
struct medbay_row {
    std::string name, life, fatigue, status, treatment;
};
medbay_row medbay_row_texts(int slot);
// The hot spots' callbacks: a row selected, a page arrow, a treatment.
int medbay_row_clicked(fe_hotspot* spot);
int medbay_page_arrow(fe_hotspot* spot);
int medbay_treatment_clicked(fe_hotspot* spot);

// ---- the launch control tab (tab value 2) ----

// Unit kinds: 1 fighters, 2 shuttles, 3 ground vehicles; 4 the asset has none.
enum : int { launch_fighters = 1, launch_shuttles = 2, launch_vehicles = 3, launch_no_kind = 4 };
// The kinds' picture list and label strip ("lamenu0.bmp", "lamenu1.bmp"),
// rows of 23 pixels, row k for kind k + 1.
extern fe_bitmap launch_kind_pictures[2];
constexpr int launch_kind_row_height = 23;
extern int launch_hovered_pilot;  // -1 none

int launch_control_screen();
void launch_control_open();
void launch_control_close();
// The first kind the asset has units of (4 when none).
int launch_first_kind();
// The selected kind and index (the shell's caches).
int launch_kind();
int launch_index();
// Another kind from the list: selected with index 0 when it differs and
// the asset has a unit of it; false otherwise.
bool launch_choose_kind(int kind);
// The index after stepping by `step`, wrapping within the kind's units.
int launch_step_index(int kind, int index, int step);
bool launch_unit_destroyed(int kind, int index);
void flight_status_draw();
void pilot_board_draw();
int fc_pilot_assign(fe_hotspot* spot);
int fc_copilot_assign(fe_hotspot* spot);
int launch_kind_menu(fe_hotspot* spot);
int launch_unit_step(fe_hotspot* spot);
int launch_engineers_button(fe_hotspot* spot);
int launch_mission_button(fe_hotspot* spot);
int launch_auto_arm_button(fe_hotspot* spot);
int launch_pilot_hover(fe_hotspot* spot);

// What the panel shows, apart from drawing it.
struct launch_component_line {
    int component;
    std::string name;
    int condition;
    uint32_t colour;
    int32_t repair_end;  // game minute, 0 when not under repair
};
std::vector<launch_component_line> launch_component_lines(int kind, int index);
// "%d%%" of the lines' average condition; "N/A" for a unit none of whose
// components the asset has.
std::string launch_operation_average(int kind, int index);
std::string launch_status_name(int kind, int index);
// The ready time (fighters readying or under repair) or repair end (other
// units under repair): the date, "- - - - -" when 0, empty when not shown.
std::string launch_status_time(int kind, int index);
int launch_engineers_on_station();
int launch_engineers_readying(int fighter);
// The engineers' arrows (+1 one more, -1 one less); true when a duty changed.
bool launch_engineer_step(int fighter, int direction);
// The mission after a step; below the first it wraps to the kind's last.
int launch_mission_after(int kind, int mission, int step);
void launch_mission_step(int kind, int index, int step);
std::string launch_mission_name(int kind, int index);
void launch_toggle_auto_arm(int fighter);
// -1 clears the post; pilot 0..7 takes it. True when a duty changed.
bool launch_assign_pilot(int fighter, int pilot);
bool launch_assign_copilot(int fighter, int pilot);
// "VACANT", "COMMANDER" (pilot post only) or the name, as a change shows it.
std::string launch_post_text(int fighter, bool copilot);
// "FC<n> PILOT", "FC<n> COPILOT" or empty, by the pilot's duty.
std::string launch_pilot_post(int pilot);
// People aboard a shuttle or ground vehicle; a vehicle's armed slots.
int launch_crew_count(int kind, int index);
int launch_missile_count(int vehicle);

// The screen's state back to its start, its pictures released (tests).
void tactical_reset();
