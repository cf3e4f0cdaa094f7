#pragma once
// ROSTER (screen id 11): the commander's service record (statistics, medals
// and crew counts) and, for a capital ship, the eight crew lists with their
// gauges and status, paged where a list holds more rows than a page, with
// the portrait of a hovered officer or pilot. COMMLINK draws the same
// statistics, medals and crew-count pages on its status page.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/kit.h"

// ---- the column kinds and the list layouts ----

struct roster_column_kind {
    const char* line1;  // "" none
    const char* line2;
    int align;          // 0 left, 1 right edge, 2 centred
    bool own_font;      // the screen's font (title, name, status), else the default one
};
// By kind 0..11 (5 unused).
constexpr int roster_column_kinds = 12;
extern const roster_column_kind roster_columns[roster_column_kinds];

constexpr int roster_max_columns = 12;
struct roster_list_layout {
    int top;          // heading top; rows start 42 below
    int row_height;
    int kinds[roster_max_columns];   // ended by -1
    int widths[roster_max_columns];
    int left[2];      // x of the first and the second half
    int heading_copies;
    int rows_per_half;  // 0: one half only
    int max_rows;
    int first_slot;     // personnel slot of the list's first row
};
// Tabs 1..8 (0 unused: the statistics page).
constexpr int roster_list_count = 8;
extern const roster_list_layout roster_lists[roster_list_count + 1];

// ---- the screen's state ----

extern int roster_tab;            // 0 statistics, 1..8 the lists
extern int roster_page_offset;    // 0 or the rows per page
extern int roster_portrait_row;   // -1 none; officers 0..8, pilots 16..23

// ---- the screen ----

int roster_screen();
// The screen's entry (panel, pictures, font, tab 0) and its way out around
// the modal loop; the way out answers what the loop answered.
void roster_open();
int roster_close(int result);
void roster_show_tab(int tab);
// Page 14 statistics, page 16 medals, on the player object; variant 0.
void roster_draw_page(int page, int variant, int top, int left, int right);
void roster_draw_crew_stats();
// The callbacks: the paging arrows (the spot's value is the new page
// offset) and the row hover (the officers' and pilots' rows, the passive
// spot when no row is hovered).
int roster_page_arrow(fe_hotspot* spot);
int roster_row_hover(fe_hotspot* spot);

// ---- what the screen draws, apart from drawing it ----

// A label and its value on the statistics, medals or crew-count page.
struct roster_stat_line {
    std::string label;
    std::string value;
};
// The statistics labels of the player's career, then the values in the same
// order; in instant action the values end after ASSIGNMENT.
std::vector<std::string> roster_statistics_labels();
std::vector<std::string> roster_statistics_values();
// The medals of the player's career with their counts, missing places left out.
std::vector<roster_stat_line> roster_medal_lines();
// The crew-count lines: the officers, the seven groups, the total.
std::vector<roster_stat_line> roster_crew_count_lines();
// The crew-count panel's top: below the medals for a service caste, else 85.
int roster_crew_stats_top();

int roster_rows_per_page(int tab);
struct roster_cell {
    std::string text;  // as shown ("N/A", "%" added)
    uint32_t colour = 0;
    int x = 0;         // the aligned anchor
    int align = 0;
    bool own_font = false;
};
struct roster_row {
    int slot = 0;
    int half = 0;
    int y = 0;
    int left = 0, right = 0;  // the row's extent from its half's left x
    int hover_value = -1;     // officers 0..8, pilots 16..23, else -1
    std::vector<roster_cell> cells;
};
// The rows a page of the list shows, placeholders and empty slots skipped.
std::vector<roster_row> roster_page_rows(int tab, int page_offset);

// The screen's state back to its start (tests).
void roster_reset();
