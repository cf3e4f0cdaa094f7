// The radar display and the target read-out (see radar_display.h).
#include "hud/radar_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/helpers.h"
#include "hud/markers.h"
#include "hud/object_fields.h"
#include "hud/radar.h"
#include "hud/weapons.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

// Draws the round radar scope with its lamps, rings and target texts, and in the same pass puts
// markers into the 3D view. A frame runs in a fixed order: clip to the display, settle the radar
// mode and mask in the craft record, paint lamps and rings, bring the shared contact list up to
// date, then filter, project and draw its entries. The target's texts and markers come from inside
// that loop, so a target that is filtered out or fails the projection gets zero read-outs instead.
// The sweep counter is read here as a countdown and turned into a growing ring.
int32_t radar_sweep_ms = radar_sweep_period_ms;

namespace radar_display_detail {

constexpr uint32_t background_active = 0x80181864u;
constexpr uint32_t background_idle = 0x40181864u;
constexpr uint32_t lamp_lit = 0xFFFFFF3Fu;
constexpr uint32_t lamp_unlit = 0xFF3F3FFFu;
constexpr uint32_t class_hidden = 0x2;      // listed, never drawn on the scope
constexpr uint32_t class_pings = 0x200;     // answers the sensor ping
constexpr uint32_t guided_weapon = 0x20000;  // a weapon class that steers itself
constexpr int tag_box_colour = 14;
constexpr int readout_colour = 95;

// Builds an opaque ARGB value from a palette entry. Components are shifted left by two and not
// masked, so one above 63 would spill into its neighbour. A ping phase of 0 means no ping;
// otherwise a component of 25 becomes 100, and phase 1 lifts it by 155 * 254 / 256 to 253, phase
// 128 to 176, and phase 255 leaves it at 100.
uint32_t scaled_rgb(int index, int ping_phase) {
    const palette_colour& c = base_palette[size_t(index & 0xFF)];
    int rgb[3] = {c.r << 2, c.g << 2, c.b << 2};
    // A fresh ping shows almost white and fades to the contact's colour.
    if (ping_phase)
        for (int& v : rgb) v += (255 - v) * (255 - ping_phase) / 256;
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
}

// The mask bit of each radar mode: air, ground, space, the support locator
// (all three), hostile and other persons (ground).
int32_t mode_mask_bit(int mode) {
    // The caller clears 0x1C00 before it ors this value in, so the results must stay within those
    // three bits. Modes 4 and 5 share the ground bit through the default case.
    switch (mode) {
    case 0: return 0x800;
    case 1: return 0x400;
    case 2: return 0x1000;
    case 3: return 0x1C00;
    default: return 0x400;
    }
}

struct lamp_icon {
    int y_top, y_bottom;  // 480ths measured up from the bottom
    int u1, v1, u2, v2;
};

// Heights count upwards from `bottom` while screen y grows downwards, hence the subtraction. The
// batch takes the v pair before the u pair, in the same order as its vertical edges before its
// horizontal ones. Without the icon sheet the lamp is silently left out.
void draw_icon(g2d_poly_alpha& batch, int left, int bottom, const lamp_icon& icon, uint32_t colour) {
    bitmap* sheet = bitmap_icons(1);
    if (!sheet) return;
    batch.draw_blended(float(bottom - h_units(icon.y_top)), float(bottom - h_units(icon.y_bottom)),
                       float(left + w_units(1)), float(left + w_units(28)), sheet, float(icon.v1), float(icon.v2),
                       float(icon.u1), float(icon.u2), 3, colour);
}

// Stacks the lamps upwards in bands of 12 units (1 to 13, 14 to 25, and so on). The lock lamp
// flashes, because it also needs blink phase 0; the three threat lamps stay lit while their counts
// are nonzero. The mode lamp on top appears for craft with a `kind_body`.
void lamp_column(g2d_poly_alpha& batch, craft_record& c, int left, int bottom) {
    const lamp_icon lock{13, 1, 2, 116, 29, 128};
    const lamp_icon missile{25, 14, 194, 104, 221, 116};
    const lamp_icon gunfire{37, 26, 162, 104, 189, 116};
    const lamp_icon locked_on{49, 38, 130, 104, 157, 116};
    draw_icon(batch, left, bottom, lock, target_lock(c) && scene_blink_phase() == 0 ? lamp_lit : lamp_unlit);
    draw_icon(batch, left, bottom, missile, threat_missile_count(c) ? lamp_lit : lamp_unlit);
    draw_icon(batch, left, bottom, gunfire, threat_fire_count(c) ? lamp_lit : lamp_unlit);
    draw_icon(batch, left, bottom, locked_on, threat_lock_count(c) ? lamp_lit : lamp_unlit);
    if (!c.kind_body) return;
    // Indexed by the radar target mode, 0 to 5, so a new mode needs a row here and a higher bound
    // in the test below.
    static constexpr int mode_cells[6][4] = {{162, 136, 189, 148}, {130, 136, 157, 148}, {98, 136, 125, 148},
                                             {194, 136, 221, 148}, {130, 148, 157, 160}, {98, 148, 125, 160}};
    const int mode = radar_target_mode(c);
    if (mode > 5) return;
    const int* m = mode_cells[mode];
    draw_icon(batch, left, bottom, {61, 50, m[0], m[1], m[2], m[3]}, lamp_lit);
}

void scale_rings(craft_record& c, bool surface, int cx, int cy, int r) {
    const int setting = sensor_setting(c);
    if ((setting == 2 || setting == 3) && surface) {
        // The sweep counts down from 2000, so the ring grows: with r = 60 and 1750 ms left, s = 60
        // * 250 / 500 = 30. It reaches the rim after 500 ms and is not drawn for the rest of the
        // period.
        const int s = muldiv_sat(r, radar_sweep_period_ms - radar_sweep_ms, 500);
        if (s > 1 && s < r) g2d_circle(cx, cy, s, hud_color(), 255);
    }
    const int colour = setting == 2 ? 1 : setting == 3 ? 9 : 24;
    g2d_circle(cx, cy, r, colour, 255);
    g2d_circle(cx, cy, r >> 1, colour, 255);
    g2d_poly lines;
    lines.set_palette_color(colour, 255);
    lines.line(cx - r, cy, cx + r, cy);
    lines.line(cx, cy - r, cx, cy + r);
    // Ticks fall at one and three quarters of the radius; the inner circle already marks the half.
    // For r = 60 they lie 15 and 45 pixels from the centre, with the circle at 30.
    const int q = r >> 2;
    for (int k : {-3, -1, 1, 3}) {
        lines.line(cx + k * q, cy - 2, cx + k * q, cy + 2);
        lines.line(cx - 2, cy + k * q, cx + 2, cy + k * q);
    }
}

// Class types that get no name tag in the 3D view when sensor setting 3 labels the contacts.
bool is_plain_terrain_kind(int class_type) {
    switch (class_type) {
    case 0: case 2: case 4: case 6: case 29: case 30: case 31: case 38: case 39: case 40: return true;
    default: return false;
    }
}

// The lead markers of the player's guns on the target and, when a guided
// weapon is mounted, its range marker.
void lead_markers(const obj_transform& camera, dynamic& player, dynamic& target, const vec3d& target_at,
                  const vec3d& p) {
    const objdef* own = player.definition();
    if (!own) return;
    const int32_t now = scene_frame_clock_ms();
    // The single-player program leads with the plain velocities.
    const vec3d own_velocity = multiplayer_program ? player.frame_velocity(now) : player.velocity;
    const vec3d target_velocity = multiplayer_program ? target.frame_velocity(now) : target.velocity;
    // The craft's own speed is added to the shot's only when it is not moving against its nose
    // axis; flying backwards, the weapon's plain speed is used.
    const bool forward = vec3d_dot(own_velocity, player.transform.axis(0)) >= 0;
    bool guided = false;
    const std::span<uint8_t> bytes = block_bytes(player.mounts);
    // The class record is packed: its count is read by value, never bound
    // to a reference.
    const int mounts = own->mount_count;
    // Bounded by the bytes really present in the mount block as well as by the class's count, so a
    // larger count cannot read past the block; a negative count gives no mounts.
    const size_t count = std::min(size_t(std::max(mounts, 0)), bytes.size() / sizeof(mount_entry));
    for (size_t i = 0; i < count; ++i) {
        mount_entry m;
        // Copied out because the block is raw bytes with no promise of alignment for a
        // `mount_entry`.
        std::memcpy(&m, bytes.data() + i * sizeof m, sizeof m);
        const objdef* weapon = objdef_from_handle(objdef_handle(m.weapon_class));
        if (!weapon) continue;
        if (weapon->class_flags & guided_weapon) {
            // Guided mounts get no lead marker of their own; however many there are, they lead to
            // the one range marker after the loop.
            guided = true;
            continue;
        }
        double speed = weapon->max_speed;
        if (forward) speed += vec3d_length(own_velocity);
        vec3d aim;
        double time = 0;
        // No intercept, no marker for this mount; the remaining mounts are still tried.
        if (!intercept_time(&aim, time, target_at, target_velocity, player.position, speed)) continue;
        const vec3d a = view_from_world(camera, aim);
        // `weapon_range` is compared with the flight time in milliseconds: an intercept after 2.5
        // s gets colour 2 when the value is at least 2500, else colour 4.
        const int colour = time * 1000 <= double(weapon->weapon_range) ? 2 : 4;
        hud_draw_object_marker(&target, player.position, a.x, a.y, a.z, colour, marker_corners, 0, 0, 0);
    }
    if (!guided) return;
    // Distance between the two hulls rather than the centres, so it turns negative when the
    // bounding spheres overlap.
    const double gap = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - target.radius - player.radius;
    const int colour = gap >= double(own->min_range) ? 2 : 4;
    hud_draw_object_marker(&target, player.position, 0, 0, 2.0 * player.radius, colour, marker_corners, 0, 0, 0);
}

// Name, read-outs, altitude and the view markers of the HUD target.
void target_details(const obj_transform& camera, craft_record& c, dynamic& player, object_core* target,
                    const vec3d& target_at, const vec3d& p, int colour, int left, int right, int top, int bottom) {
    g2d_text_pal(full_name(target), (left + right) / 2, top + 1, 8, 0, uint32_t(hud_color()), false);
    hud_draw_target_readout(target, left + 1, top + h_units(12), 0, right - 1, top + h_units(12), 4,
                            readout_colour);
    dynamic* d = target->as_dynamic();
    char text[48] = "A ";
    // The text is written behind the "A " prefix already in the buffer. Outside mode 0, and for
    // targets that are not dynamics, the altitude reads 0.
    if (radar_target_mode(c) == 0 && d) d->altitude_text(text + 2, true, false, false);
    else std::snprintf(text, sizeof text, "A 0");
    g2d_text_pal(text, right, bottom, 6, 0, uint32_t(hud_color()), false);
    // Without an engagement the target gets its box alone; lead markers are reached only past this
    // return.
    if (!engaged(c)) {
        hud_draw_object_marker(d, player.position, p.x, p.y, p.z, colour, marker_box, 0, 1, 0);
        return;
    }
    // A target's EMD shakes the marker off on random frames.
    if (!(d && (d->event_bits & 0x80) && (crt::rand() & 2)))
        hud_draw_object_marker(d, player.position, p.x, p.y, p.z, colour, marker_box, 0, 1, 0);
    if (d) lead_markers(camera, player, *d, target_at, p);
}

}  // namespace radar_display_detail

void hud_draw_target_readout(const object_core* object, int x1, int y1, int flags1, int x2, int y2, int flags2,
                             int colour) {
    const dynamic* player = dynamics_player_craft();
    if (!object || !player) return;
    const int32_t now = scene_frame_clock_ms();
    const vec3d apart = vec3d_sub(object->position, player->position);
    // Surface to surface, so the figure falls below zero when the bounding spheres overlap.
    const float range = vec3d_length(apart) - object->radius - player->radius;
    char text[64];
    hud_format_km(text, sizeof text, "R ", range);
    g2d_text_pal(text, x1, y1, flags1, 0, range < 1000000.0f ? 79u : 95u, false);
    const dynamic* d = object->as_dynamic();
    const vec3d theirs = d ? d->frame_velocity(now) : object->velocity;
    const vec3d closing = vec3d_sub(player->frame_velocity(now), theirs);
    // The number is the full length of the relative velocity, sideways motion included, and has no
    // sign; the colour carries the direction. A player doing 100 behind a target doing 150 on the
    // same line has a relative velocity of -50 along `apart`, so the text is "C 50" in colour 4.
    std::snprintf(text, sizeof text, "C %ld", long(vec3d_length(closing)));
    g2d_text_pal(text, x2, y2, flags2, 0, uint32_t(vec3d_dot(closing, apart) < 0 ? 4 : colour), false);
}

void hud_draw_radar_display(g2d_poly_alpha& batch, int x1, int x2, int y1, int y2, const obj_transform& camera) {
    using namespace radar_display_detail;
    char trace[96];
    std::snprintf(trace, sizeof trace, "hud_draw_radar_display %d,%d,%d,%d", x1, y1, x2, y2);
    cockpit_call_record(trace);
    dynamic* player = dynamics_player_craft();
    craft_record* c = craft_record_of(player);
    // Returns before the clip is saved. Past that point every way out must restore it, as the
    // power failure exit does.
    if (!c) return;
    // 1.
    hud_clip_record saved;
    hud_save_clip(saved);
    g2d_set_clip(x1, y1, x2, y2);
    const int mx = scene_mouse_x(), my = scene_mouse_y();
    const bool mouse_inside = mx >= x1 && mx <= x2 && my >= y1 && my <= y2;
    // 2.
    g2d_fill_box_alpha(x1, x2, y1, y2, active_display(*c) == 0 ? background_active : background_idle);
    // 3.
    const int left = x1 + 4, right = x2 - 4, top = y1 + 2, bottom = y2 - 2;
    // 4.
    if (!c->ensure_power(4, 5)) {
        g2d_text_pal(msgtree_lookup("MALFUNCTION"), (left + right) / 2, (top + bottom) / 2, 9, 1, 4, false);
        hud_restore_clip(saved);
        return;
    }
    // 5.
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Taken from the height alone, so the display has to be at least as wide as it is high for the
    // scope to fit.
    int r = cy - top;
    // 6.
    region* shown = hud_view_region();
    region* own = region_from_handle(player->region);
    // A small blinking square in the corner tells that the scope shows another region than the one
    // the craft is in.
    if (shown != own && scene_hud_blink()) g2d_fill_rect(left + 1, bottom - 3, left + 3, bottom - 1, scaled_rgb(15, 0), false);
    // 7.
    if (c->kind_carrier) {
        r -= 2;
        // Written back to the record, so a carrier left in mode 4 or 5 stays in mode 2 afterwards.
        // This has to come before the mask is built from the mode.
        if (radar_target_mode(*c) > 3) radar_target_mode(*c) = 2;
    }
    c->radar_mask = (c->radar_mask & ~0x1C00) | mode_mask_bit(radar_target_mode(*c));
    // A lock hides every contact but the target, so mode 3 drops it. Done before the lamps are
    // drawn, the lock lamp goes dark in the same frame.
    if (radar_target_mode(*c) == 3) target_lock(*c) = 0;
    // 8.
    lamp_column(batch, *c, left, bottom);
    // 9.-10.
    scale_rings(*c, own && own->surface_kind != 0, cx, cy, r);
    // 11.
    r += 1;
    radar_build_contacts(shown);
    // 12.
    object_core* target = static_cast<object_core*>(head_resolve(c->craft_target));
    const int setting = sensor_setting(*c);
    const int half = scene_screen_width() >= 1024 ? 2 : 1;
    // Set once the target has passed all filters and the projection; if it stays false, the zero
    // read-outs are drawn even though a target is selected.
    bool seen = false;
    int seen_x = 0, seen_y = 0;
    uint32_t seen_colour = 0;
    for (int i = 0; i < contact_count; ++i) {
        contact_entry& e = contact_buffer[i];
        if (!e.object || e.object == player) continue;
        // With a lock but no target nothing matches, since null entries are skipped above, and the
        // scope stays empty.
        if (target_lock(*c) && e.object != target) continue;
        const uint32_t flags = e.object->class_flags();
        if ((flags & class_hidden) || !(flags & uint32_t(c->radar_mask))) continue;
        // 12.1-2.
        const vec3d at = contact_cached_position(e);
        const vec3d p = view_from_world(camera, at);
        int px = 0, py = 0;
        if (!radar_project(p, px, py, r)) continue;
        const int sx = cx + px, sy = cy - py;
        // 12.3-4.
        dynamic* d = e.object->as_dynamic();
        bool boxed = false, blinks = false;
        int ping = 0;
        if (d) {
            boxed = object_tag_countdown_ms(*d) > 0;
            const objdef* def = d->definition();
            if (def && (def->class_flags & class_pings)) {
                // Engaging contacts blink with sensor settings 2 and 3 only, while the ping fade
                // also works with setting 1 but is limited to class types 12 to 15.
                blinks = (setting == 2 || setting == 3) && object_engaging_player(*d);
                if (setting >= 1 && setting <= 3 && def->is_class_type_12_to_15()) ping = object_ping_phase(*d);
            }
        }
        const uint32_t colour = scaled_rgb(e.colour, ping);
        // 12.5.
        if (mouse_inside) {
            // Stored before the blink test, so a blip that is dark in this frame still has its
            // screen point.
            e.screen_x = int16_t(sx);
            e.screen_y = int16_t(sy);
        }
        // 12.6.
        if (!(blinks && !scene_hud_blink())) {
            g2d_fill_rect(sx - half, sy - half, sx + half, sy + half, colour, false);
            if (boxed) g2d_box_pal(sx - half - 1, sy - half - 1, sx + half + 1, sy + half + 1, tag_box_colour, false);
        }
        // 12.7.
        if (e.object == target) {
            seen = true;
            seen_x = sx;
            seen_y = sy;
            seen_colour = colour;
            target_details(camera, *c, *player, target, at, p, e.colour, left, right, top, bottom);
            // Keeps target slot 0 in step with the HUD target, but only in frames where the
            // target's blip is on the scope.
            if (!c->targets().empty()) c->targets()[0].target = head_handle(target);
            // The target already has its own marker from `target_details`, so it must not get a
            // name tag too.
            continue;
        }
        // 12.8.
        if (!target_lock(*c) && setting == 3 && !(d && is_plain_terrain_kind(class_type_of(*d))))
            hud_draw_object_marker(d, player->position, p.x, p.y, p.z, e.colour, marker_name_tag, 0, 0, 0);
    }
    // 13.
    hud_draw_target_locks(camera);
    // 14.
    if (seen && scene_hud_blink()) {
        // Painted after the loop and one pixel larger each way than a normal blip, so later
        // contacts cannot cover the target.
        const int s = scene_screen_width() >= 1024 ? 3 : 2;
        g2d_fill_rect(seen_x - s, seen_y - s, seen_x + s, seen_y + s, seen_colour, false);
    }
    // 15.
    if (!seen) {
        const uint32_t colour = hud_hidden ? uint32_t(hud_color()) : 111u;
        g2d_text_pal("R 0", left + 1, top + h_units(12), 0, 0, colour, false);
        g2d_text_pal("C 0", right - 1, top + h_units(12), 4, 0, colour, false);
        g2d_text_pal("A 0", right, bottom, 6, 0, colour, false);
    }
    // 16.
    if ((player->event_bits & 0x80) || (hud_strip_flags(*c) & 0x20)) g2d_noise(left, top, right, bottom);
    // 17.
    hud_restore_clip(saved);
}
