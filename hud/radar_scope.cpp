// The radar display's stand-in until the display lands: each contact a
// small blip in its colour where the scope projection places it, and the
// HUD target marked in the 3D view.
#include <algorithm>
#include <cstdio>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/contacts.h"
#include "hud/helpers.h"
#include "hud/hud_blocks.h"
#include "hud/markers.h"
#include "hud/radar.h"
#include "scene/scene.h"
#include "world/world.h"

void hud_draw_radar_display(int x1, int y1, int x2, int y2, const obj_transform& camera) {
    char text[96];
    std::snprintf(text, sizeof text, "hud_draw_radar_display %d,%d,%d,%d", x1, y1, x2, y2);
    cockpit_call_record(text);
    dynamic* p = dynamics_player_craft();
    craft_record* c = craft_record_of(p);
    if (!c) return;
    radar_build_contacts(hud_view_region());
    contacts_refresh_positions();
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const int radius = std::max(1, std::min(x2 - x1, y2 - y1) / 2 - 2);
    // The scope looks along the player's nose: camera axes without the
    // eye's offset.
    obj_transform nose = camera;
    nose.origin = {};
    const object_head* target = head_resolve(c->craft_target);  // listed: an object record
    int target_colour = -1;
    vec3d target_at;
    g2d_poly blips;
    for (int i = 0; i < contact_count; ++i) {
        contact_entry& e = contact_buffer[i];
        if (!e.object || e.object == p) continue;
        const vec3d at = contact_cached_position(e);
        if (e.object == target) {
            target_colour = e.colour;
            target_at = at;
        }
        int px = 0, py = 0;
        if (!radar_project(obj_transform_rotate(vec3d_sub(at, p->position), nose), px, py, radius)) continue;
        const int bx = cx + px, by = cy - py;
        blips.set_palette_color(e.colour, 255);
        blips.line(bx - 1, by, bx + 1, by);
        blips.line(bx, by - 1, bx, by + 1);
        e.screen_x = int16_t(bx);
        e.screen_y = int16_t(by);
    }
    if (target_colour < 0) return;
    const vec3d in_view = view_from_world(camera, target_at);
    // A static target is marked as a bare point.
    dynamic* marked = static_cast<object_core*>(head_resolve(c->craft_target))->as_dynamic();
    hud_draw_object_marker(marked, p->position, in_view.x, in_view.y, in_view.z, target_colour, marker_box, 0, 1, 0);
}
