#pragma once
// Small helpers of the HUD, the cockpit displays, hotspots and menus: the
// HUD colour, the region on show, region display names, kilometre
// read-outs, the clip rectangle's save and restore, rotated ladder labels,
// and the entry points other subsystems call (navigation reset, ground
// clearance).
#include <cstddef>
#include <cstdint>

struct region;

// Palette index of each HUD colour scheme 0..7.
extern const int32_t hud_colors[8];
// The colour of the player craft's scheme (held to 0..7), 10 without a
// player craft.
int hud_color();
// Plays a HUD tone (no object, pan 0, loudness 0), traced as "sound NAME"
// in `cockpit_calls`.
void hud_play_sound(const char* name, float volume);
// A working-palette entry as opaque ARGB (each 6-bit component times 4).
uint32_t hud_palette_argb(int index);

// The tactical map's region while the map is on show and has one, else the
// player craft's region (null without a player craft).
region* hud_view_region();

// The name as shown to the player, in a shared 20-byte buffer valid until
// the next call: one trailing 'z' or 'Z' dropped, a null name empty. A name
// longer than 19 characters loses its trailing z first, then is cut to 19.
constexpr size_t region_name_buffer_size = 20;
const char* region_display_name(const char* name);

// Writes the label (may be null) followed by the distance in kilometres,
// "%.2f" below 10,000 m and "%.1f" from there; a negative distance reads
// 0. Never writes more than `size` bytes (the text is cut).
void hud_format_km(char* out, size_t size, const char* label, float metres);

// A saved clip rectangle, in g2d_clip's order.
struct hud_clip_record {
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
void hud_save_clip(hud_clip_record& saved);
void hud_restore_clip(const hud_clip_record& saved);
void hud_clip_full_screen();
void hud_clip_view_rect();

// The HUD's 3D view (left, top, right, bottom), owned by the cockpit view.
struct hud_rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
extern hud_rect hud_view_rect;
// The point the ladder labels turn about (the flight HUD's aim point).
struct hud_point {
    int32_t x = 0, y = 0;
};
extern hud_point hud_rotation_center;

// Draws `text` centred at (x, y) turned by (cos, sin) in 2^30 fixed point
// about hud_rotation_center, in the HUD colour, font slot 0; nothing when
// the point lies more than 10 pixels left or right of the clip rectangle
// or above or below it.
void hud_ladder_label(int32_t x, int32_t y, int32_t cos, int32_t sin, const char* text);

// Drops the navigation display's route (after a restart).
void hud_reset_navigation();

// The last ground clearance of the player's craft, shown by the flight HUD.
extern float hud_ground_clearance;
void hud_set_ground_proximity(float clearance);

// Every global above back to its start (tests).
void hud_helpers_reset();
