#pragma once
// The radar display, the middle cockpit display: a round scope on which
// every listed contact is a blip in its base-palette colour placed by its
// direction from the camera, with a column of warning lamps, range rings,
// the target's name and read-outs and, in the same pass, the target and
// lead markers in the 3D view. Beside it the lamp family of the
// system-status page: icons coloured by the condition of ship components,
// the one damaged last zooming in from the whole display.
#include <cstdint>

struct obj_transform;
struct object_core;
struct bitmap;
class g2d_poly_alpha;

// The sweep of the surface radar, ms: the main loop counts it down from
// 2000 by the frame time and sets it back to 2000 below 0; crossing 1850 on
// a planet surface (not on the tactical map) rebuilds the contact list.
extern int32_t radar_sweep_ms;
constexpr int32_t radar_sweep_period_ms = 2000;
constexpr int32_t radar_sweep_rebuild_ms = 1850;

// Draws the display over (x1, x2, y1, y2) in pixels with the camera's frame;
// the lamp icons go through `batch`. Lists the contacts of the region on
// show, stores each drawn blip's screen point while the pointer is over the
// display, rewrites the mode bits of the radar mask, and gives target slot
// 0 the HUD target.
void hud_draw_radar_display(g2d_poly_alpha& batch, int x1, int x2, int y1, int y2, const obj_transform& camera);

// "R <km>" at (x1, y1) with flags1 in colour 79 (95 from 1,000 km) and
// "C <closing speed>" at (x2, y2) with flags2 in `colour`, or 4 while the
// two draw apart; font 0.
void hud_draw_target_readout(const object_core* object, int x1, int y1, int flags1, int x2, int y2, int flags2,
                             int colour);

// The sheet of lamp icons (32 x 32 cells); null draws from HUD sheet 2.
extern bitmap* hud_lamp_sheet;
// One lamp of the carrier: `systems` is an int32 count followed by that many
// carrier component indices (0..64).
void hud_draw_system_light(int x, int y, int w, int h, int cell, const int32_t* systems);
// Its colour, and whether it shows the component damaged last: a destroyed
// system (state 4) decides at once, else the lowest condition of the
// systems the player's asset has.
uint32_t hud_system_light_colour(const int32_t* systems, bool& highlighted);
// One lamp of the player's fighter, shuttle or ground vehicle: `lamp[1]` is
// a component index within the craft's own record.
void hud_draw_fighter_light(int x, int y, int w, int h, int cell, const int32_t* lamp);
void hud_draw_shuttle_light(int x, int y, int w, int h, int cell, const int32_t* lamp);
void hud_draw_vehicle_light(int x, int y, int w, int h, int cell, const int32_t* lamp);
// The lamp icon in `argb`. A highlighted lamp, while the damage flash of
// the player's craft runs, grows from the clip rectangle into place. The
// flash runs down once a frame (by the drawing clock) however many lamps
// show it.
void hud_draw_lamp(int x, int y, int w, int h, uint32_t argb, int cell, bool highlighted);

// Start values (tests).
void hud_radar_display_reset();
