#pragma once
// The personnel scanner: a full-screen list of the carrier's crew in ten
// sections (officers, pilots, medics, systems and flight engineers,
// marines, guests, prisoners, intruders, END OF LOG), each in an orange
// frame with a title line, one line a person with life, fatigue, training
// and hours values, location and assignment, and a picture strip at its
// left. Sections flow down 320-unit columns; one that reaches the bottom
// goes on at the top of the next under its title and " (MORE)". The mouse
// drags a title to resize the section above it, drags a strip to scroll
// its section, hovers over an officer, pilot or marine to show that
// person's portrait and name, and presses EXIT.
#include <cstdint>
#include <string>

struct perscan_section {
    const char* title = nullptr;
    int32_t first_id = 0;
    int32_t end_id = 0;  // one past the last id; narrowed to the crew carried when the scanner opens
    int32_t count = 0;   // 0: the section is skipped
    bool lists_persons = false;
    bool show_names = false;       // else row numbers (officers: dim station codes)
    const char* picture = nullptr;  // bitmap of the picture strip, or null
    int32_t title_rect[4] = {};    // x0, y0, x1, y1 of the last draw
    int32_t strip[2][4] = {};      // the frame in each column the section spans, last draw
    int32_t rows = 0;              // person lines shown
    int32_t first_row = 0;         // first person line shown
    int32_t strip_count = 0;       // 0, 1 or 2
    int32_t selected_id = 0;       // the person under the pointer (0 none)
};
constexpr int perscan_section_count = 10;
extern perscan_section perscan_sections[perscan_section_count];

// The sections by position.
enum : int {
    perscan_officers,
    perscan_pilots,
    perscan_medics,
    perscan_system_engineers,
    perscan_flight_engineers,
    perscan_marines,
    perscan_guests,
    perscan_prisoners,
    perscan_intruders,
    perscan_end_of_log,
};

// The mouse states.
enum : int { perscan_mouse_idle = 1, perscan_mouse_dragging, perscan_mouse_released, perscan_mouse_exit };

struct perscan_state_record {
    bool opened = false;
    bool measuring = false;  // the pass that counts lines and draws nothing
    int origin_x = 4, origin_y = 4;
    int mouse_state = perscan_mouse_idle;
    int drag_x = 0, drag_y = 0;  // where the drag started
    int grabbed_title = -1;      // section grabbed by its title, or -1
    int grabbed_strip = -1;      // section grabbed by its strip, or -1
    int drag_base = 0;
    bool base_set = false;
    bool moved = false;
    int columns = 0;  // new columns started in this pass
    bool more_than_one_column = false;
    int frame_x = 0, frame_y = 0;  // the open frame's top-left corner
    bool frame_open = false;
    int current = -1;  // the section being laid out, or -1
    bool column_titles = true;
    int x = 0, y = 0;  // the layout position
    // Person lines drawn in each strip of each section in the last draw
    // (the hover picks count rows below the title line with them).
    int strip_lines[perscan_section_count][2] = {};
};
extern perscan_state_record perscan_state;

// The scanner is on screen (the keys, the cockpit controls and EXIT switch
// it; the world frame, the cockpit view and the tactical map read it).
extern int perscan_shown;

// The ten section records as at start-up, no rows, no selection; the
// scanner not opened. Run by the world restart.
void perscan_init_sections();
// Opens the scanner: counts from the player's asset, the layout measured
// again at the next draw.
void perscan_open();
// The scanner has been opened since the last restart.
bool perscan_active();
// One frame of the scanner: the mouse and the whole overlay.
void perscan_draw();

// The assignment as the scanner shows it on a screen `screen_width` pixels
// wide: the long duty texts abbreviated, a corridor cut short below 1,024.
std::string perscan_assignment_text(const char* status, int screen_width);
