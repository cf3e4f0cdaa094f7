// The HUD's common helpers.
#include "hud/helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/nav_display.h"
#include "scene/scene.h"
#include "world/world.h"

// Holds the small state the HUD shares, namely the view rectangle, turning point and ground
// clearance, and turns craft, palette and region data into values ready to draw. The index from
// hud_color colours the ladder labels, and hud_palette_argb turns such an index into ARGB. The
// clip helpers change one shared rectangle, so code that narrows it has to save and restore it or
// reset it to the full screen.
const int32_t hud_colors[8] = {11, 96, 99, 10, 84, 88, 91, 15};
hud_rect hud_view_rect;
hud_point hud_rotation_center;
float hud_ground_clearance = 0;

namespace {
char region_name_buffer[region_name_buffer_size];
}  // namespace

int hud_color() {
    dynamic* craft = dynamics_player_craft();
    const craft_record* record = craft ? craft_record_of(craft) : nullptr;
    if (!record) return 10;
    // The scheme is a signed byte: a value outside 0..7 would index past the table.
    const int scheme = std::clamp(int(int8_t(record->hud_colour)), 0, 7);
    return hud_colors[scheme];
}

void hud_play_sound(const char* name, float volume) {
    cockpit_call_record(std::string("sound ") + name);
    sound_play(name, nullptr, nullptr, 0.0f, volume, 0);
}

uint32_t hud_palette_argb(int index) {
    // The mask wraps the index into 0..255, so a negative or large one stays in that range. A
    // component of 63 becomes 252, so the brightest white is 0xFFFCFCFC.
    const palette_colour& c = palette[size_t(index & 0xFF)];
    return 0xFF000000u | uint32_t(c.r << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.b << 2);
}

region* hud_view_region() {
    if (view_mode == view_mode_tactical_map && tacops_region) return tacops_region;
    dynamic* craft = dynamics_player_craft();
    return craft ? region_from_handle(craft->region) : nullptr;
}

const char* region_display_name(const char* name) {
    region_name_buffer[0] = 0;
    if (!name) return region_name_buffer;
    size_t length = std::strlen(name);
    // The length test comes first because an empty name has no last character to look at.
    if (length > 0 && (name[length - 1] == 'z' || name[length - 1] == 'Z')) --length;
    length = std::min(length, region_name_buffer_size - 1);
    std::memcpy(region_name_buffer, name, length);
    region_name_buffer[length] = 0;
    return region_name_buffer;
}

void hud_format_km(char* out, size_t size, const char* label, float metres) {
    if (!out || size == 0) return;
    if (metres < 0) metres = 0;
    // The format is chosen from the metres before rounding: 9999 reads "10.00" and 10000 reads
    // "10.0".
    std::snprintf(out, size, metres < 10000 ? "%s%.2f" : "%s%.1f", label ? label : "", double(metres) * 0.001);
}

void hud_save_clip(hud_clip_record& saved) {
    saved = {g2d_clip.left, g2d_clip.right, g2d_clip.top, g2d_clip.bottom};
}

// The record stores left, right, top, bottom while g2d_set_clip takes left, top, right, bottom,
// hence the changed order.
void hud_restore_clip(const hud_clip_record& saved) { g2d_set_clip(saved.x1, saved.y1, saved.x2, saved.y2); }

void hud_clip_full_screen() { g2d_set_clip(0, 0, scene_screen_width() - 1, scene_screen_height() - 1); }

void hud_clip_view_rect() {
    g2d_set_clip(hud_view_rect.left, hud_view_rect.top, hud_view_rect.right, hud_view_rect.bottom);
}

void hud_ladder_label(int32_t x, int32_t y, int32_t cos, int32_t sin, const char* text) {
    // With cos 2^30 and sin 0 the label lands at the centre plus (x, y); with cos 0 and sin 2^30
    // the offset (10, 0) becomes (0, 10).
    const int sx = hud_rotation_center.x + fixed_mul(x, cos) - fixed_mul(y, sin);
    const int sy = hud_rotation_center.y + fixed_mul(y, cos) + fixed_mul(x, sin);
    if (sx < g2d_clip.left - 10 || sx > g2d_clip.right + 10 || sy < g2d_clip.top || sy > g2d_clip.bottom) return;
    g2d_text_pal(text, sx, sy, 9, 0, uint32_t(hud_color()), false);
}

void hud_reset_navigation() { hud_nav_clear_route(); }

void hud_set_ground_proximity(float clearance) { hud_ground_clearance = clearance; }

void hud_helpers_reset() {
    hud_view_rect = {};
    hud_rotation_center = {};
    hud_ground_clearance = 0;
    region_name_buffer[0] = 0;
}
