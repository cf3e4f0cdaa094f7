#pragma once
// The Visual Data Display, the right-hand display of every cockpit: its
// dispatcher and its pages (system status lamps, power, crew, support craft,
// mission status and radar target mask). Each page draws inside the
// rectangle the dispatcher hands it; the choices a page makes from data
// alone (which page a kind shows, the crew list walk, the post texts, the
// support craft's status line, the power layout, the mask rows, the mission
// lines) are functions of their own, so what a page shows is decided apart
// from where it is drawn. Every random draw (flicker, garbling) comes from
// the game's generator (`crt::rand`).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct craft_record;

// --- the dispatcher

// Draws the display over (left, top, right, bottom) in screen pixels:
// background, "MALFUNCTION" without power, the page for the craft kind and
// its page byte, static while jammed.
void hud_draw_vdd(int left, int top, int right, int bottom);

// Who is looking: the carrier, a fighter, shuttle or ground vehicle, the
// player on foot.
enum class vdd_viewer { carrier, small_craft, on_foot, none };
vdd_viewer hud_vdd_viewer(const craft_record& craft);
// The page a viewer shows for a stored page byte, and the byte it leaves
// stored: a small craft asked for pages 3-5 shows ACM and keeps 6; on foot
// page 0 becomes Video Link; a byte out of range is reset and `page` is -1
// (nothing drawn that frame).
struct vdd_route {
    int page = -1;
    uint8_t stored = 0;
};
vdd_route hud_vdd_route(vdd_viewer viewer, int page);

// --- page 0, System Status

void hud_page_system_status(int left, int right, int top, int bottom);
// One lamp of a layout: its icon and the systems it shows (count first, as
// `hud_draw_system_light` reads them).
struct vdd_lamp {
    int icon = 0;
    int32_t systems[5] = {};
};
// The rows of lamps of a viewer kind: 0 carrier, 1 fighter, 2 shuttle, 3
// ground vehicle.
const std::vector<std::vector<vdd_lamp>>& hud_lamp_layout(int kind);

// --- pages 1 and 2, Video Link and Stores Manifest

// The target (or the missile's, or the tactical map's followed object)
// seen from in front, with its read-outs or its cargo manifest; a scanning
// bar while it is being identified; "HUD_NO_TARGET" without one.
void hud_page_target_view(int left, int right, int top, int bottom, bool manifest);

// --- page 3, Power System Status

void hud_page_power(int left, int right, int top);
struct power_layout {
    int label_percent = 0;  // the label column's distance from the right edge, % of the width
    int font = 0;
    int gauge_end_units = 0;  // the gauge's right end, W-units left of the right edge
    bool ticks = false;
};
power_layout hud_power_layout(int screen_width);
// The sub-page a stored byte shows: above 1 the first, negative the second.
int hud_power_subpage(int stored);
// The gauge's percent of an allotment; an empty gauge for a maximum of 0.
int hud_power_percent(int allocation, int maximum);

// --- page 4, Crew Status Display

void hud_page_officers(int left, int right, int top, int bottom);
void hud_crew_station_line(int id, const char* label, int x, int y, int signal);
// The list (0 officers, 1 pilots) and row after a step of the cursor:
// past the last officer to the first pilot when there is a pilots list,
// past the last pilot back to the first officer, and the mirror upwards.
struct crew_cursor {
    int list = 0;
    int row = 0;
};
crew_cursor hud_crew_row_walk(int list, int row, bool has_pilots);
// The ids of the officer rows in order, and their label keys.
struct crew_officer_row {
    int id;
    const char* key;
};
extern const crew_officer_row crew_officer_rows[9];
// The state text of a post code and its palette colour.
struct crew_post {
    std::string text;
    int colour = 0;
};
crew_post hud_crew_post(int code);
// The state column of a person: absent, dead, cloning, suspended, else the post.
crew_post hud_crew_state(bool present, int flags, int code);
// The post code as a weak signal reads it: below 90 and below a draw of
// 0..99 it is off by up to (100 - signal) / 4 either way.
int hud_crew_garble(int code, int signal);

// --- page 5, Support Ship Status

void hud_page_support_craft(int left, int right, int top, int bottom);
// The craft a selection shows: wrapped into the asset's FC, SC and OC
// slots (7 of 7 becomes 0, -1 the last).
struct support_pick {
    int selection = 0;
    int kind = 0;  // 0 FC, 1 SC, 2 OC
    int index = 0;
    int slot = 0;
};
support_pick hud_support_pick(int selection, int fc, int sc, int oc);
// The damage colour of a systems condition.
int hud_support_damage_colour(int condition);
// The status line of a craft: text, colour, and whether the page ends
// there (a destroyed craft). `ready` is the game minute it is ready.
struct support_status {
    std::string text;
    int colour = 95;
    bool ends = false;
};
support_status hud_support_status(int status, bool available, int32_t ready, bool blink);
// The key of a fighter's mission text.
const char* hud_fc_mission_key(int mission);
// The cargo read-out: the share of the hold in use; 0 for no hold.
int hud_cargo_percent(int free_space, int capacity);
// The value rows of the page: label text, value text and value colour.
struct support_row {
    std::string label, value;
    int colour = 2;
};
std::vector<support_row> hud_support_rows(const support_pick& pick, int condition);

// --- page 6, ACM Status

void hud_page_acm(int left, int right, int top, int bottom);
// "%03d:%02d:%02d" of days, hours and minutes.
void hud_format_ddhhmm(char* out, size_t size, int minutes);
// The lines of the page: label key, value text and value colour.
struct acm_line {
    const char* key;
    std::string value;
    int colour = 7;
};
std::vector<acm_line> hud_acm_lines();

// --- page 7, Radar Target Mask

void hud_page_radar_mask(int x, int y);
struct mask_row {
    const char* key;
    bool lit;
};
std::vector<mask_row> hud_radar_mask_rows(int mode, int32_t mask);
