#pragma once
// CONFIG, the options screen (screen id 7): an option page of sound,
// display and quality options and a key page with the controller options
// and the joystick button bindings. The screen edits working values read
// from the configuration when it opens; only its save button writes them
// back (and the file).
#include <cstdint>
#include <utility>
#include <vector>

#include "frontend/kit.h"

constexpr int config_max_values = 13;
constexpr int config_option_rows = 27;
constexpr int config_controller_rows = 5;
constexpr int config_value_ids = 34;

struct config_option_row {
    int id;  // -1 ends a table
    const char* key;
    const char* text_key;
    const char* values[config_max_values];  // ended by an empty text or null
    int width;  // the widest value + 2, set when the screen opens
};
extern config_option_row config_options[config_option_rows + 1];
extern config_option_row config_controllers[config_controller_rows + 1];

constexpr int config_key_entries = 60;
struct config_key_entry {
    const char* label;  // null ends the page; "" a row the controller options take
    int32_t command;    // 0 none
    char key[256];
};
struct config_key_page {
    const char* name;  // null ends the pages
    config_key_entry entries[config_key_entries];
};
extern config_key_page config_key_pages[3];

// The display modes the screen offers, ended by 0 x 0.
struct config_display_mode {
    int width, height;
};
extern const config_display_mode config_allowed_modes[9];

// The screen's state.
extern int config_page;      // the key page shown (0 joystick)
extern int config_scroll;    // the key page's first entry
extern int config_selected;  // the key row in capture, -1 none
extern int16_t config_values[config_value_ids];

int config_screen();
// The screen drawn with its buttons and the option page, and the way out
// (the next screen id), around the modal loop.
void config_enter();
int config_leave();
// The "Resolution" values from the current adapter's display modes.
void config_build_resolutions();
// The same from a list of (width, height) pairs (tests feed their own).
void config_build_resolutions_from(std::vector<std::pair<int, int>> modes);
bool display_mode_area_less(const config_display_mode& a, const config_display_mode& b);
void config_load_values();
void config_store_values();
// The values of a row before the first empty or missing one, at most `limit`.
int config_value_count(const config_option_row& row, int limit);
// One step of a row's value (left -1, right +1), wrapping.
int config_step(const config_option_row& row, int index, int direction, int limit);
void config_option_page();
void config_key_page_show();
int config_capture_key(fe_hotspot* spot);

// The screen's state back to its start, the tables' default keys again (tests).
void config_screen_reset();
