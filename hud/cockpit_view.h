#pragma once
// The cockpit layer drawn over the 3D view each frame: the HUD in the
// cockpit stations, the personnel scanner in place of the carrier's
// cockpit, the on-foot view with its weapon zoom and optics, or a caption
// in every other view; then the centre notices and the landing-point
// marker.
#include <cstdint>

struct region;
struct obj_transform;

// Called by the world frame after the scene; hands both on to `hud_draw`.
void cockpit_view_draw(region* r, const obj_transform& camera);

// The zoom inputs have played their sound; each clears in the first frame
// without its input.
extern uint8_t zoom_in_latch, zoom_out_latch;
// No zoom sound plays while above 0; set to 1000 ms by a zoom sound and
// lowered by the frame time each frame.
extern int zoom_sound_holdoff_ms;

// What the cockpit reads of the application above it, filled by start-up;
// a null entry reads 0. The single-player program has no "not available"
// notice, so it leaves `mp_notice_ms` null.
struct cockpit_host_hook_table {
    int (*mouse_wheel_delta)() = nullptr;  // this frame's wheel, 120 a notch forward
    const int* mp_notice_ms = nullptr;     // how long "not available" still shows
};
extern cockpit_host_hook_table cockpit_hooks;

// The maximum on-foot zoom of an item in hand; 0 for an item that zooms
// only with the vision device.
float item_zoom_limit(int item);
// The heading in whole degrees (0..359) of an orientation's forward axis,
// as the caption reads it; 0 for an axis straight up or down.
int caption_heading(const obj_transform& orientation);

// The globals above back to their start values (tests).
void cockpit_view_reset();
