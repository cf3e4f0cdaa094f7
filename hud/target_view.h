#pragma once
// The target view of the visual data display's Video Link and Stores
// Manifest pages: the camera placed in front of the target, and the
// read-outs the view writes beside its picture. What the read-outs say is
// worked out here from plain values (health fields, countdowns, the state
// word, the gauges' clamps, the capture reticle's form, the manifest's
// paging, the missile telemetry), apart from where they are drawn.
#include <cstdint>
#include <string>

#include "core/core.h"

struct object_core;

// --- the picture and its read-outs

// What `hud_draw_craft_status` draws: the rectangle (inclusive), the
// object's model-to-camera transform, the object, the cargo manifest in
// place of the status read-outs, a map location's wireframe, and the
// caller's manifest page byte, corrected here (never advanced).
struct target_view_request {
    int left = 0, right = 0, top = 0, bottom = 0;
    obj_transform view;
    object_core* object = nullptr;
    bool manifest = false;
    bool map_location = false;
    int8_t* manifest_page = nullptr;
};
// Draws the object's picture in device viewport 1 and its read-outs or
// manifest; leaves viewport 0 selected and the clip at (left - 1, top - 1,
// right, bottom).
void hud_draw_craft_status(const target_view_request& request);

// --- the camera

// The picture's depth planes: a map location's fixed ones (its globe is
// drawn at its own scale), else from the object's radius, so any object
// fills the same depth range.
struct target_view_planes {
    float near_z = 0, far_z = 0;
};
target_view_planes hud_target_view_planes(float radius, bool map_location);

// The rows of the camera's rotation looking along `f` (a unit vector): s
// across, u up, f ahead. A vertical `f` takes its up from the y axis.
struct target_view_basis {
    zrVector s, u, f;
};
target_view_basis hud_target_view_basis(const zrVector& f);

// --- the read-outs

// The subsystem health line: mask 0x10 the fourth byte alone, else four
// fields (fourth, first, second, third) or dashes where the mask has no bit.
std::string hud_health_fields(int mask, const uint8_t health[4]);
// " REBUILD h:mm:ss " for a running countdown (above 0, not 0x7FFFFFFF),
// else "".
std::string hud_rebuild_text(int32_t countdown_ms);
// "  ETA: h:mm:ss  ", the colons blank while the clock blinks; a negative
// remaining time reads 0.
std::string hud_eta_text(int32_t remaining_ms, bool blink);

// The object's motion and order state, in the order the first that holds
// decides.
struct target_state {
    bool afloat = false;
    int maneuver = 0;
    bool under_water = false;
    bool aground = false;  // beached or on the sea bed
    bool towed = false;
    bool in_transit = false;
    bool orbiting = false;
    bool navigating = false;
    int order = -1;
    bool has_goal = false;
    bool escorting = false;  // an escort leader or a formation anchor
    bool waypoint_order = false;
    bool free_order = false;
};
// The state word, or "" when none applies.
const char* hud_state_word(const target_state& s);

// A gauge's points held to 0..maximum (written back); false (no gauge)
// for a maximum of 1 or less, which leaves the points as they are.
bool hud_clamp_gauge_points(int32_t& points, int32_t maximum);

// What the capture reticle shows besides its corner brackets.
enum class capture_form { hooked, hidden, box, cross };
capture_form hud_capture_form(bool towed_by_player, bool blink, bool towable);

// The manifest's pages for `count` listed items at `rows` a page, and the
// stored page corrected into them (-1 when there are none). No room for a
// row gives no pages.
struct manifest_paging {
    int pages = 0;
    int page = 0;
};
manifest_paging hud_manifest_paging(int count, int rows, int stored_page);

// The player's missile: "<burn>: <seconds>", "<speed>: <km/s>".
std::string hud_missile_burn_text(int32_t lifetime_ms);
std::string hud_missile_speed_text(double speed);
