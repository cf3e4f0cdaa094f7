#pragma once
// The cockpit hotspots: clickable screen areas of the carrier bridge, the
// small craft's cockpits, the on-foot view and the tactical map, one static
// table each. A table is program data (no file keeps it), ended by a record
// of kind 3; the first usable record that holds the pointer wins, so the
// order of the rows matters.
#include <array>
#include <cstdint>

// One clickable area in 640x480 units; the area runs from (x0, y0) to
// (x1, y0 + height), inclusive on every side.
struct hotspot {
    int32_t kind = 3;
    int32_t id = 0;  // 1..174; the same id is the same action in every table
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t height = 0;
    uint32_t flags = 0;
    const char* tooltip = nullptr;  // literal, blanks included; null for none

    // Whether the screen point lies in the area scaled to the screen
    // (truncated). A kind-1 record keeps its width and height unscaled.
    bool contains(int x, int y) const;
};

// Kinds.
inline constexpr int32_t hotspot_button = 0;
inline constexpr int32_t hotspot_end = 3;
inline constexpr int32_t hotspot_tube_lamp = 4;   // ids 110-129
inline constexpr int32_t hotspot_mine_lamp = 5;   // ids 130-139
inline constexpr int32_t hotspot_fc_lamp = 6;     // ids 52-67
inline constexpr int32_t hotspot_sc_lamp = 7;     // ids 68-83
inline constexpr int32_t hotspot_oc_lamp = 8;     // ids 84-99
inline constexpr int32_t hotspot_probe_lamp = 9;  // ids 140-149
inline constexpr int32_t hotspot_nav_display = 10;
inline constexpr int32_t hotspot_radar_display = 11;
inline constexpr int32_t hotspot_vdd_display = 12;
// 14-17 the radar-mode buttons, 18-21 the navigation pages, 22-29 the
// visual-data pages.

// Bits of `flags` that are not gates: a gauge of the left column, a control
// box of the right column, the centre button row.
inline constexpr uint32_t hotspot_right_column = 0x1;
inline constexpr uint32_t hotspot_left_column = 0x2;
inline constexpr uint32_t hotspot_centre_row = 0x4;

// The tables with their end records.
extern std::array<hotspot, 103> hotspots_carrier;
extern std::array<hotspot, 37> hotspots_fighter;
extern std::array<hotspot, 30> hotspots_shuttle;
extern std::array<hotspot, 37> hotspots_vehicle;
extern std::array<hotspot, 2> hotspots_on_foot;
extern std::array<hotspot, 104> hotspots_tacops;
// Every table back to its start values (the HUD rewrites the centre
// buttons' rectangles each frame; tests and a new game start clean).
void hotspot_tables_reset();

// A 640x480 position in pixels of the screen on show (truncated).
int hotspot_scale_x(int v);
int hotspot_scale_y(int v);

// The table of the player's craft by its kind bytes (carrier, fighter,
// shuttle, ground vehicle, in that order); null without a player craft or
// for any other kind.
hotspot* hotspot_table_for_player();

// What the gates of a record depend on, taken once a frame.
struct hotspot_gates {
    bool test_mode = false;       // the single-player cheat switch
    bool network_client = false;  // this process is a multiplayer client
    bool program_log = false;     // the debug log is open
    uint32_t class_flags = 0;     // of the player's craft
    bool moves = false;           // its class has a maximum speed
    bool nav_on = false, radar_on = false, vdd_on = false;
    bool carrier_in_use = false;  // the carrier's record has a slot state
    bool cloak = false, emd = false, guns = false, pods = false, mines = false, turrets = false;
    bool commander = false;  // the career is the commander's
    int tacops_mode = 0;
    bool not_last_group_slot = false;
    int fc_count = 0, sc_count = 0, oc_count = 0;  // of the player's asset class
    uint8_t strip_flags = 0;                       // hud_strip_flags of the player's craft
    uint8_t mine_lamps = 0;
};
// The gates as the game stands now.
hotspot_gates hotspot_gates_now();
// Whether the record may be hovered and pressed: every flag gate passes
// (or the record is the Fleet C&C record, id 151, while the debug log is
// open), and then its lamp kind's test.
bool hotspot_usable(const hotspot& h, const hotspot_gates& gates);

// The cheat switch of the program above (filled by start-up; null reads off).
extern const bool* hotspot_test_mode;
