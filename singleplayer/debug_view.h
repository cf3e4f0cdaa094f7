#pragma once
// The debug eye offset of the single-player program: three components the
// 3D view's keys move while the debug log is open, and the switch that lets
// the on-foot camera add them to its eye.
#include <cstdint>

#include "core/core.h"

extern vec3d debug_view_offset;
extern uint8_t debug_view_offset_on;

// Adds to the offset while the debug log is open; nothing otherwise.
void debug_offset_add(float dx, float dy, float dz);
// Points the camera at the offset and its switch (the program calls it once).
void singleplayer_camera_hooks_install();
