// The map's two overlays, drawn after the scene without depth test: the
// contacts (dots, markers, selection circles, " EVAC ", the detonation
// flare, the transporter cross-hair and the waypoint-target cross) and the
// routes of every player craft slot (ground markers, legs with their
// lengths, numbered squares or discs, the heading bracket, designations).
// Both add the labels the mouse picks from in the next frame.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "command/tacops.h"
#include "command/tacops_standins.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

// The flare's clock, kept between frames. It runs from 0 up to 2000 at twice the frame time, so
// one pulse lasts about a second.
int tacops_flare_ms = 0;

namespace {

// A map point in camera space; false when it fails the visibility test.
bool tacops_overlay_point(const vec3d& p, int& sx, int& sy, double& depth) {
    // On false the depth is left untouched, so callers must not use it.
    if (!tacops_project(p, sx, sy)) return false;
    depth = view_from_world(camera_frame, p).z;
    return true;
}

// Gives an opaque colour from a palette index. The mask keeps the index within 256 entries, and
// each part is scaled by 4, so 63 becomes 252.
uint32_t tacops_overlay_argb(int index) {
    const palette_colour& c = base_palette[size_t(index & 0xFF)];
    return 0xFF000000u | uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4);
}

bool tacops_overlay_log_open() { return command_host_hooks.log_open && command_host_hooks.log_open(); }

// The pulsing flare on the detonation point, as wide as the weapon reaches.
void tacops_detonation_flare() {
    // While the point is out of view the function returns before the clock moves, so the pulse
    // waits and then goes on from there.
    int sx = 0, sy = 0;
    double z = 0;
    if (!tacops_overlay_point(tacops_detonation_pos, sx, sy, z)) return;
    tacops_flare_ms += 2 * scene_frame_ms();
    if (tacops_flare_ms >= 2000) tacops_flare_ms = 0;
    const int cls = item_class_index(store_slot_item(tacops_ots_weapon));
    const float reach = cls > 0 && cls < int(objdef_table.size()) ? objdef_table[size_t(cls)].max_range : 0.0f;
    // The depth reaches 2^31 at the widest zoom, and the reach comes from
    // the class data: both clamp before they become ints.
    const int depth = std::max(1, tacops_clamp_int32(z));
    // Projects the reach to pixels. With reach 5000, depth 10000 and a screen 1024 wide, 10000 *
    // 512 / 10000 is 512, halved to 256, plus 1 makes 257. The lower limit of 1 on the depth
    // avoids a division by zero.
    const int r = (muldiv_sat(tacops_clamp_int32(2.0 * reach), scene_screen_width() / 2, depth) >> 1) + 1;
    const palette_colour& c = base_palette[tacops_ots_state == 2 ? 99 : 79];
    // The flare grows in the first half of the pulse, up to 1.25 times r, then keeps its size. The
    // alpha falls through the whole pulse.
    const int k = std::min(tacops_flare_ms, 1000);
    const int alpha = muldiv_sat(255, 2000 - tacops_flare_ms, 2000);
    const int s = muldiv_sat(r, k, 800);
    // The colour parts are scaled by the alpha too, so the flare darkens as it fades.
    const uint32_t colour = uint32_t(alpha) << 24 | uint32_t(muldiv_sat(c.r * 4, alpha, 256)) << 16 |
                            uint32_t(muldiv_sat(c.g * 4, alpha, 256)) << 8 | uint32_t(muldiv_sat(c.b * 4, alpha, 256));
    if (bitmap* flare = bitmap_load("flare4.bmp", 2, 0x613, 1))
        g2d_draw_bitmap(sy - s, sy + s, sx - s, sx + s, flare, 1, colour);
}

// The waypoint's point: an object waypoint follows its object.
bool tacops_waypoint_point(const waypoint_set& set, int n, vec3d& p) {
    // Kind 1 is a fixed point and kind 2 an object. If the object is gone, its stored point is
    // used; any other kind has no point and returns false.
    if (set.kinds[n] == 1) {
        p = set.points[n];
        return true;
    }
    if (set.kinds[n] != 2) return false;
    const object_core* o = set.object_at(n);
    p = o ? o->position_at(scene_frame_clock_ms()) : set.points[n];
    return true;
}

int tacops_route_colour(int slot) {
    // The slot being edited comes first, so it is colour 15 whatever its group. The others change
    // every 16 slots: 16 gives 10, 17 gives 14, 48 gives 9 and 49 gives 4.
    if (slot == tacops_craft_slot) return 15;
    if (slot == 0) return 7;
    return slot <= 16 ? 10 : slot <= 32 ? 14 : slot <= 48 ? 9 : 4;
}

}  // namespace

void tacops_draw_contacts(bool on_planet) {
    vec3d p0;
    if (const dynamic* own = dynamics_player_craft(); own && region_from_handle(own->region) == tacops_region)
        p0 = own->render_position(scene_frame_clock_ms());
    hud_clip_full_screen();
    // The waypoint-target cross starts at the mouse. A selected or evacuating object marked under
    // tacops_flag_enter moves it onto itself, and the last one drawn wins.
    int qx = tacops_mouse_x, qy = tacops_mouse_y;
    if (tacops_ots_state != 0 && tacops_detail != 1) tacops_detonation_flare();
    const int text_flags = (tacops_display_flags & 0x100) ? 0x101 : 1;
    const dynamic* own = dynamics_player_craft();
    for (int i = 0; contact_buffer && i < contact_count; ++i) {
        const contact_entry& e = contact_buffer[i];
        object_core* o = e.object;
        if (!o) continue;
        dynamic* d = o->as_dynamic();
        vec3d p = o->position_at(scene_frame_clock_ms());
        // The overview is drawn with X halved and shows only the player's craft.
        if (tacops_detail == 1) {
            if (d != own) continue;
            p.x *= 0.5;
        }
        int sx = 0, sy = 0;
        if (!tacops_project(p, sx, sy)) continue;
        const vec3d c = view_from_world(camera_frame, p);
        // On a planet a contact can be held back. That hides its dot and its label, so it cannot
        // be picked, but the EVAC text and the selection circle are still drawn.
        const bool shown = !on_planet || tacops_planet_contact_shown(d);
        const bool evacuating = (o->flags & object_evacuate) != 0;
        const bool selected = d && d == tacops_selected;
        if (evacuating) {
            g2d_text_pal(" EVAC ", sx, sy - 1, 0x109, 2, 0x0F0000, false);
            if (selected) g2d_circle(sx, sy, 17, 15, 255);
        } else if (selected) {
            g2d_circle(sx, sy, w_units(5), 15, 255);
        }
        // tacops_flag_space marks every shown contact and takes precedence; tacops_flag_enter
        // alone marks just the selected and evacuating ones, shown or not.
        if ((tacops_display_flags & tacops_flag_space) && shown) {
            hud_draw_object_marker(d, p0, c.x, c.y, c.z, e.colour, text_flags, tacops_overlay_log_open(), 1, 0);
        } else if ((tacops_display_flags & tacops_flag_enter) && (selected || evacuating)) {
            hud_draw_object_marker(d, p0, c.x, c.y, c.z, e.colour, text_flags, tacops_overlay_log_open(), 1, 0);
            qx = sx;
            qy = sy;
        }
        if (shown) {
            // The label carries the contact's index and zeros for its position: tacops_pick_labels
            // asks the object where it is.
            tacops_add_label(sx, sy, i, 0, tacops_label_object, 0, 0, 0);
            tacops_dot(sx, sy, e.colour & 0xFF);
        }
    }
    g2d_poly lines;
    lines.setClip(true);
    if (tacops_transporter_set && tacops_detail != 1) {
        int sx = 0, sy = 0;
        double z = 0;
        if (tacops_overlay_point(tacops_transporter_pos, sx, sy, z)) {
            // A point at the eye would give a circle of a billion pixels.
            const int r = std::clamp(tacops_clamp_int32(1000.0 / z), 3, scene_screen_width() + scene_screen_height());
            // The radius is 1000 divided by the depth: depth 50 gives 20 pixels, while depth 1000
            // gives 1, which is raised to 3.
            g2d_circle(sx, sy, r, tacops_transporter_colour, 255);
            lines.set_palette_color(tacops_transporter_colour, 255);
            lines.line(sx + r, sy, sx + r + 25, sy);
            lines.line(sx - r, sy, sx - r - 25, sy);
            lines.line(sx, sy - r, sx, sy - r - 25);
            lines.line(sx, sy + r, sx, sy + r + 25);
        }
    }
    if (tacops_pick == tacops_pick_waypoint_target && tacops_detail != 1) {
        lines.set_palette_color(15, 255);
        lines.line(qx - 25, qy - 25, qx + 25, qy + 25);
        lines.line(qx - 25, qy + 25, qx + 25, qy - 25);
    }
}

// Each route is drawn in two passes, so its squares and numbers lie on top of its own legs. An
// order of 200 ends a route.
void tacops_draw_routes() {
    const bool placing = tacops_pick == tacops_pick_waypoint_position;
    for (int slot = 0; slot < waypoint_set_count; ++slot) {
        const waypoint_set* set = waypoint_sets(slot);
        if (!set) continue;
        const int colour = tacops_route_colour(slot);
        const uint32_t argb = tacops_overlay_argb(colour);
        // The route being placed shows its marker details and leg lengths even when the display
        // flags turn them off for the others.
        const bool editing = slot == tacops_craft_slot && placing;
        bool visible[waypoints_per_set] = {};
        int16_t at_x[waypoints_per_set] = {}, at_y[waypoints_per_set] = {};
        // Pass 1: ground markers and legs.
        int previous = -3;
        vec3d previous_point;
        for (int n = 0; n < waypoints_per_set && set->orders[n] != 200; ++n) {
            region* r = set->region_at(n);
            // Waypoints in other regions are skipped and leave previous as it was, which breaks
            // the line at that place.
            if (r != tacops_region) continue;
            vec3d p;
            if (!tacops_waypoint_point(*set, n, p)) continue;
            if (region_is_surface(r)) {
                const float g =
                    crash_surface_probe(r, vec3d(p.x, p.y, p.z + 1), vec3d(p.x, p.y, p.z - 1), nullptr);
                tacops_draw_marker(camera_frame, p, vec3d(p.x, p.y, g), argb, true,
                                   editing || !(tacops_display_flags & 0x200), 8.0f, true);
            }
            // A leg joins direct neighbours only: if index 2 is skipped, index 3 finds previous at
            // 1 and draws none. The start value of -3 can never equal n - 1, so the first waypoint
            // gets no leg.
            if (previous == n - 1) {
                g2d_world_line(camera_frame, previous_point, p, argb, true);
                if (editing || !(tacops_display_flags & 0x400)) {
                    const vec3d mid((p.x + previous_point.x) / 2, (p.y + previous_point.y) / 2,
                                    (p.z + previous_point.z) / 2);
                    int mx = 0, my = 0;
                    // The length is shown when the leg's middle is in view, whether or not its
                    // ends are.
                    if (tacops_project(mid, mx, my)) {
                        char km[32];
                        hud_format_km(km, sizeof km, nullptr, vec3d_length(vec3d_sub(p, previous_point)));
                        g2d_text_pal(km, mx, my, 0x109, 0, 15, false);
                    }
                }
            }
            // Kept even when the point is off screen, so a leg to or from an unseen waypoint is
            // still drawn.
            previous_point = p;
            int sx = 0, sy = 0;
            if (tacops_project(p, sx, sy)) {
                visible[n] = true;
                at_x[n] = int16_t(sx);
                at_y[n] = int16_t(sy);
            }
            previous = n;
        }
        // Pass 2: squares or discs, numbers, the heading bracket, the designation.
        bool named = false;
        for (int n = 0; n < waypoints_per_set && set->orders[n] != 200; ++n) {
            if (!visible[n] || set->region_at(n) != tacops_region) continue;
            const int sx = at_x[n], sy = at_y[n];
            if (set->kinds[n] == 2) {
                g2d_fill_circle(sx, sy, w_units(3), colour, 255);
                vec3d p;
                tacops_waypoint_point(*set, n, p);
                // Slot and index go into the label so that a click can make this waypoint current.
                // The position is clamped because labels take whole numbers.
                tacops_add_label(sx, sy, slot, n, tacops_label_object_waypoint, tacops_clamp_int32(p.x),
                                 tacops_clamp_int32(p.y), tacops_clamp_int32(p.z));
            } else {
                const int d = w_units(3);
                g2d_fill_rect(sx - d, sy - d, sx + d, sy + d, argb, true);
                const vec3d& p = set->points[n];
                tacops_add_label(sx, sy, slot, n, tacops_label_position_waypoint, tacops_clamp_int32(p.x),
                                 tacops_clamp_int32(p.y), tacops_clamp_int32(p.z));
            }
            char number[8];
            std::snprintf(number, sizeof number, "%d", n + 1);
            g2d_text_pal(number, sx, sy, 9, 2, 0, false);
            int extra = 0;
            // Brackets the waypoint after the last one reached: with last_reached at 2 that is
            // index 3, numbered 4 on the map. With -1 it is the first. The extra height moves the
            // name below the bracket.
            if (set->last_reached == n - 1) {
                const int e = w_units(5);
                g2d_box_bracket(sx - e, sy - e, sx + e, sy + e, colour, true);
                extra = e - w_units(3);
            }
            // The name goes on the first waypoint in view, and on the edited craft's current
            // waypoint as well, so that route can show it twice.
            if (!named || (slot == tacops_craft_slot && n == set->current)) {
                char name[16] = {};
                crew_slot_designation(slot, name);
                g2d_text_pal(name, sx, sy + w_units(7) + extra, 9, 0, uint32_t(colour), false);
                named = true;
            }
        }
    }
}
