#pragma once
// MISCON, the mission-control screen (id 10): the scenarios of the player's
// career (campaign scenarios, or the instant-action ones), the description
// of one, and the commitment to a scenario. A new game always passes through
// it: while one is pending the screen menu is locked, and leaving for play
// without a scenario brings the exit dialog and MISCON again.
#include <cstddef>
#include <string>
#include <vector>

#include "frontend/kit.h"

// One descriptor found by the scan.
struct scenario_entry {
    std::string file_name;  // as the resource set reports it
    std::string title;
};

// Rebuilt each time the screen is entered, emptied when it is left.
extern std::vector<scenario_entry> miscon_scenarios;
extern int miscon_selected;     // the highlighted (current) entry
extern int miscon_first_shown;  // the first entry of the visible page
extern int miscon_hovered;      // the row under the mouse, -1 none
extern bool miscon_choosing;    // entered with a new game pending (list mode)
extern int miscon_chosen;       // the entry whose description is shown, -1 none
extern bool miscon_chosen_is_campaign;

// Rows on one page, and how far the scroll buttons move.
constexpr int miscon_page_rows = 20;
// The widest printed line of a wrapped title.
constexpr int miscon_wrap_width = 515;
// Description lines past this many are left off (they would run into the buttons).
constexpr int miscon_description_rows = 24;
// The largest descriptor read from the working folder.
constexpr size_t miscon_descriptor_cap = 1u << 20;

// Runs the screen; the next screen id for the dispatcher.
int miscon_screen();
// Builds the list for the player's mode and career and preselects the
// current scenario.
void miscon_scan_scenarios();
// Reads one descriptor of the game-data set and appends its entry; false
// when the file cannot be read.
bool miscon_add_scenario(const char* file_name);
// The title of a descriptor held in memory ("MISCON_SCENARIOS5" without one).
std::string des_read_title(const char* text, size_t length);

void miscon_draw_list();
void miscon_draw_row(int index, bool highlighted);
void miscon_show_description();
// Draws the line at (x, y) with its TABs as tab stops of eight "W".
void miscon_draw_tabbed_line(const char* text, int x, int y);

// Hot-spot callbacks.
int miscon_scroll(fe_hotspot* spot);
int miscon_row_clicked(fe_hotspot* spot);
int miscon_description_clicked(fe_hotspot* spot);

// The screen's state back to its start (tests).
void miscon_reset();
