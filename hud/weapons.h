#pragma once
// The store weapons on the HUD: the choice of store weapon type, the
// weapon status line, the lock-on sequence each target slot runs (a seeker
// pip wanders until it meets the target, then the slot holds the target
// within the weapon's range band and announces the lock), the range ring
// with its wedges and diamonds, and the pointer to an off-view target.
#include <cstdint>

struct dynamic;
struct object_core;
struct obj_transform;

// ---- store weapon type selection
// The distinct item types in the player craft's store slots, in the order
// of their first slot: the carrier's launchers 0-19 or a small craft's ten
// slots, without stores that a carrier fire-control slot already feeds and
// without dual-purpose weapons.
struct hud_missile_type {
    int item = 9999;
    int count = 0;
    int first_slot = -1;
};
constexpr int hud_missile_list_capacity = 30;
extern hud_missile_type hud_missile_list[hud_missile_list_capacity + 1];  // ends with item 9999
extern int hud_missile_list_size;

void hud_missile_list_build();
// Steps the store of the first target slot to the next (or, backwards, the
// previous) listed type; past either end the selection falls back to none.
// A ground vehicle whose ten slots are all empty first reloads from its
// cargo of item 283.
void hud_cycle_missile(bool backwards);
// Selects the first store holding `item` (the carrier's launchers and mine
// launchers 0-29), else steps forward.
void hud_select_missile_type(int item);

// ---- the weapon status line
// The weapon class index when the weapon suits the target (on a planet
// surface both ground or both air kinds; in space both space kinds, not a
// ground weapon); else 0.
int weapon_can_engage(int weapon_class, const object_core* target);
// Weapons engaged and a target slot fed by a store.
bool hud_weapon_selected();
// The selected store weapon with its code and seeker state, "no weapons",
// and the mode word TAC or NAV. x in pixels; the others in 640 x 480 units.
void hud_draw_weapon_status(int x, int y, int name_x, int name_y, int code_x, int code_y);

// ---- locks, ring and pointer
// Advances every target slot's lock sequence; draws the boxes of the
// carrier's slots 1 to 8. Run once a frame by the radar display.
void hud_draw_target_locks(const obj_transform& camera);
// The range ring of the selected weapon with its wedges and each slot's
// diamond; 0 when nothing is drawn.
int hud_draw_range_ring(int cx, int cy, int radius);
// One triangular mark outside a ring of radius r at the angle of `range`
// (0 at twelve o'clock, clockwise, 110,000 a turn).
void hud_range_wedge(int cx, int cy, int r, int range, int palette, bool filled);
// A 16.16 value rounded to the nearest integer, halves away from zero.
int fixed16_round(int value);
// The pointer to the current target while it lies outside the HUD's view.
void hud_draw_target_marker(int anchor_y, const obj_transform& camera, int left, int top, int right, int bottom);

// The world units of the whole ring and of a full turn of a wedge.
constexpr int hud_range_scale = 110000;

// Start values (tests).
void hud_weapons_reset();
