/*
 * Holds the eye offset and its switch, and hands their addresses to the camera hooks, so later key
 * presses need no new call.
 */
#include "singleplayer/debug_view.h"

#include "scene/scene.h"

vec3d debug_view_offset;
uint8_t debug_view_offset_on = 0;

void debug_offset_add(float dx, float dy, float dz) {
    if (!program_log) return;
    debug_view_offset = vec3d(debug_view_offset.x + dx, debug_view_offset.y + dy, debug_view_offset.z + dz);
}

void singleplayer_camera_hooks_install() {
    camera_debug_hooks.debug_view_offset = &debug_view_offset;
    camera_debug_hooks.debug_view_offset_on = &debug_view_offset_on;
}
