#pragma once
// TACTICAL, the tactical computer (screen id 19): its frame of four tabs,
// the crew tab that lists the crew group by group with gauges, places and
// inventories and assigns duties through a pop-up, the rule that decides
// which duties a crew member may take, and the crew's preparation when play
// starts from the computer. The launch-control, load-out and medical-bay
// tabs are plain pages for now.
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

// The screen's state back to its start, its pictures released (tests).
void tactical_reset();
