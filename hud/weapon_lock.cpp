// The lock-on sequence, the range ring and the target pointer (see weapons.h).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/helpers.h"
#include "hud/markers.h"
#include "hud/weapons.h"
#include "scene/scene.h"
#include "world/world.h"

namespace weapon_lock_detail {

constexpr int lock_box_colour = 95;
constexpr int unsuited_colour = 4;
// Smallest depth that counts as in front of the camera; a target at or behind the eye fails the
// view test before it is projected.
constexpr double min_depth = 4.76837158203125e-7;  // 2^-21

// Sizes are written for a screen 640 wide and grow with it: 8 becomes 16 at 1280.
int scale_x(int n) { return float_muldiv(float(n), float(scene_screen_width()), 640.0f); }

// A carrier works several slots and other craft one, but never more than the craft's list holds,
// so the loops can index the list directly.
size_t used_slots(craft_record& c) {
    return std::min(c.targets().size(), size_t(c.kind_carrier ? carrier_target_slots : 1));
}

object_core* slot_target(const target_slot& t) { return static_cast<object_core*>(head_resolve(t.target)); }

bool under_emd(const object_core* o) {
    const dynamic* d = o ? o->as_dynamic() : nullptr;
    return d && (d->event_bits & 0x80);
}

double slot_distance(const vec3d& a, const vec3d& b) {
    const vec3d v = vec3d_sub(a, b);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Without a player or a target the answer is false, so callers treat that case like a target that
// is not hostile.
bool player_hostile_to(const object_core* target) {
    const dynamic* p = dynamics_player_craft();
    return p && target && p->is_enemy(target, false);
}

// Called on the step from tracking to lock. A carrier follows its voice line with a beep for a
// hostile target or a radio message for any other; craft that are neither carrier nor fighter stay
// silent.
void announce_lock(craft_record& c, object_core* target) {
    if (c.kind_carrier) {
        sound_queue_voice("ZRV5.WAV", 2000);
        if (player_hostile_to(target)) sound_play("BEEP10.WAV", nullptr, nullptr, 0, 0.9f, 0);
        else radio_message_post(3, msgtree_lookup("ZRV83CCM"), "ZRV83CCM.WAV", nullptr, 500, 15, 4);
    } else if (c.kind_fighter) {
        pilot_radio_message(c.owner_slot, msgtree_lookup("PILOT_LOCK"));
        sound_play("BEEP10.WAV", nullptr, nullptr, 0, 0.9f, 0);
    }
}

// One slot's step of the lock sequence.
void advance_slot(craft_record& c, dynamic& player, size_t i, target_slot& t, const obj_transform& camera) {
    // The caller has already checked that the slot resolves to a target. State 0 is a pip still
    // searching, 1 a target being tracked and 2 a lock; at most one of these steps is taken per
    // call.
    object_core* target = slot_target(t);
    // 2.1.
    const int m = c.mount_item(int(i));
    // With no item on the mount the slot is emptied, so later passes skip it.
    if (m == 9999) {
        t.clear();
        return;
    }
    // 2.2.
    const double d = slot_distance(target->position, player.position);
    const vec3d p = view_from_world(camera, target->position);
    // The result serves twice: zero means the weapon cannot engage this target, anything else is
    // the handle used below for its ranges.
    const int k = weapon_can_engage(item_class_index(m), target);
    const int half_w = scene_screen_width() / 2, half_h = scene_screen_height() / 2;
    // 2.3.
    const bool in_view = p.z >= min_depth && std::abs(muldiv_sat(int(p.y), half_h, half_w)) < p.z &&
                         std::abs(int(p.x)) < p.z;
    // Losing the target from view, or holding an unsuited weapon, resets slot 0 alone; the other
    // slots keep their state and last position.
    if (!k || !in_view) {
        // 2.4.
        if (i == 0) t.state = 0;
        return;
    }
    int sx = 0, sy = 0;
    g2d_project(p.x, p.y, p.z, sx, sy);
    // Slots after the first get a small box on the target itself, in any state. The clip is
    // narrowed for it and then put back.
    if (i >= 1) {
        hud_clip_record saved;
        hud_save_clip(saved);
        hud_clip_view_rect();
        g2d_box_pal(sx - 2, sy - 2, sx + 2, sy + 2, lock_box_colour, true);
        hud_restore_clip(saved);
    }
    // While either craft has this bit set, a tracked or locked slot falls back to 0. A slot
    // already at 0 may still catch its target, but the next pass drops it again, so a lock cannot
    // form.
    if ((player.event_bits & 0x80) || under_emd(target)) {
        if (t.state != 0) {
            t.state = 0;
            return;
        }
    }
    // The stored position is still the searching pip that ring_slot moves. The slot catches when
    // the pip comes within 8 units of the target on both axes, 16 pixels at a width of 1280, and
    // the lock test waits for the next pass.
    if (t.state == 0) {
        const int near = scale_x(8);
        if (std::abs(sx - t.screen_x) <= near && std::abs(sy - t.screen_y) <= near) t.state = 1;
        return;
    }
    if (t.state == 2 && !engaged(c)) t.state = 1;
    const region* r = region_from_handle(player.region);
    // Settings 2 and 3 work everywhere; any other setting needs a region without a surface kind,
    // or no region at all.
    const bool sensors = sensor_setting(c) == 2 || sensor_setting(c) == 3 || !(r && r->surface_kind != 0);
    const objdef* weapon = objdef_from_handle(objdef_handle(k));
    // Both limits are exclusive, and a weapon without a definition is never in range.
    const bool in_band = weapon && weapon->min_range < d && d < weapon->max_range;
    if (engaged(c) && sensors && in_band) {
        // Announced on the change from 1 to 2, so a lock that holds is not announced again each
        // frame.
        if (t.state == 1) announce_lock(c, target);
        t.state = 2;
    } else {
        t.state = 1;
    }
    // From state 1 on, the pip sits on the target: ring_slot draws at this position without moving
    // it.
    t.screen_x = int16_t(sx);
    t.screen_y = int16_t(sy);
}

void diamond(g2d_poly& poly, int x, int y) {
    const int s = scale_x(6);
    poly.line(x, y - s, x - s, y);
    poly.line(x, y - s, x + s, y);
    poly.line(x + s, y, x - 1, y + s + 1);
    poly.line(x - s, y, x, y + s);
}

void cross(g2d_poly& poly, int x, int y, int t) {
    poly.line(x - t, y - t, x + t, y + t);
    poly.line(x + t, y - t, x - t, y + t);
}

// One slot's pip or diamond on the ring.
void ring_slot(g2d_poly& poly, craft_record& c, size_t i, target_slot& t, int cx, int cy) {
    const object_core* target = slot_target(t);
    const hud_rect& v = hud_view_rect;
    // Slot 0 starts searching again once its pip leaves the view rectangle, except on a vehicle.
    if (i == 0 && t.state != 0 && !c.kind_vehicle &&
        (t.screen_x < v.left || t.screen_x > v.right || t.screen_y < v.top || t.screen_y > v.bottom))
        t.state = 0;
    if (i == 0) poly.set_palette_color(hud_color(), 255);
    else poly.set_palette_color(lock_box_colour, 255);
    if (t.state == 1 || t.state == 2) {
        // The two states blink on different clocks: tracking hides in phase 1 of the slower test,
        // a lock whenever the HUD blink is 0.
        if (t.state == 1 && scene_blink_phase() == 1) return;
        if (t.state == 2 && scene_hud_blink() == 0) return;
        if (!player_hostile_to(target) && scene_hud_blink() == 1) cross(poly, t.screen_x, t.screen_y, scale_x(8));
    } else if (t.state == 0) {
        int cos_a = 0, sin_a = 0, cos_b = 0, sin_b = 0;
        // The multiplication moves a 16-bit angle into the upper half of a 32-bit one, so 65536
        // steps make a full turn.
        sincos_bam(cos_a, sin_a, uint32_t(t.seeker_a) * 65536u);
        sincos_bam(cos_b, sin_b, uint32_t(t.seeker_b) * 65536u);
        cos_a >>= 25;
        sin_a >>= 25;
        cos_b >>= 25;
        sin_b >>= 25;
        // Two angles at different speeds carry the pip on a looping path around the ring's centre,
        // twice as wide as it is high. advance_slot compares this position with the target.
        t.screen_x = int16_t(cx + 2 * cos_a - 2 * sin_b);
        t.screen_y = int16_t(cy + cos_b - sin_a);
        // Holding freezes the sweep while the pip is still drawn.
        if (!tacops_hold) {
            // Steps follow elapsed milliseconds, not frames: this angle turns once in 1024 ms, the
            // other in about 2260.
            t.seeker_a += scene_frame_ms() * 64;
            t.seeker_b += scene_frame_ms() * 29;
        }
    }
    diamond(poly, t.screen_x, t.screen_y);
}

}  // namespace weapon_lock_detail

// Moves the lock states on, while hud_draw_range_ring draws them. The two share each slot's state
// and screen position: the ring moves a searching pip, and this pass decides whether it has met
// its target.
void hud_draw_target_locks(const obj_transform& camera) {
    using namespace weapon_lock_detail;
    // 1.
    if (!hud_weapon_selected()) return;
    dynamic* player = dynamics_player_craft();
    craft_record* c = craft_record_of(player);
    if (!c) return;
    // 2.
    const std::span<target_slot> slots = c->targets();
    for (size_t i = 0; i < used_slots(*c); ++i) {
        target_slot& t = slots[i];
        // The slot number is read as signed, so a stored 255 means no store.
        if (!slot_target(t) || int8_t(t.store_slot) < 0) continue;
        advance_slot(*c, *player, i, t, camera);
    }
}

// Rounds halves away from zero, so 1.5 gives 2 and -1.5 gives -2, and shapes stay alike on both
// sides of the centre. The 64-bit copy leaves room for the added half and for negating the lowest
// value.
int fixed16_round(int value) {
    const int64_t v = value;
    return int(v >= 0 ? (v + 0x8000) >> 16 : -((-v + 0x8000) >> 16));
}

void hud_range_wedge(int cx, int cy, int r, int range, int palette, bool filled) {
    using namespace weapon_lock_detail;
    int cos = 0, sin = 0;
    // The range becomes an angle around the ring, starting at the top: half of hud_range_scale
    // lies at the bottom, and the full scale wraps in 32 bits back to the top.
    const int e = muldiv_sat(65536, range, hud_range_scale);
    sincos_bam(cos, sin, uint32_t(e) * 65536u);
    const int r16 = r << 16, l16 = (r + scale_x(8)) << 16, w16 = scale_x(4) << 16;
    // The tip touches the ring; the base lies 8 units further out, and its two corners are 4 units
    // to either side along the tangent.
    const int tx = cx + fixed16_round(fixed_mul(r16, sin));
    const int ty = cy + fixed16_round(-fixed_mul(r16, cos));
    const int x1 = cx + fixed16_round(fixed_mul(l16, sin) + fixed_mul(w16, cos));
    const int y1 = cy + fixed16_round(-fixed_mul(l16, cos) + fixed_mul(w16, sin));
    const int x2 = cx + fixed16_round(fixed_mul(l16, sin) - fixed_mul(w16, cos));
    const int y2 = cy + fixed16_round(-fixed_mul(l16, cos) - fixed_mul(w16, sin));
    if (filled) {
        const palette_colour& pc = base_palette[size_t(palette & 0xFF)];
        // Each palette component is multiplied by four, so 63 becomes 252, and the alpha is full.
        const uint32_t argb = 0xFF000000u | uint32_t(pc.r << 2) << 16 | uint32_t(pc.g << 2) << 8 | uint32_t(pc.b << 2);
        // The tip is given as first and last corner, which folds the quad into a triangle. Each
        // corner is passed as y before x.
        g2d_fill_quad(argb, ty, tx, 6, y1, x1, 6, y2, x2, 6, ty, tx, 6);
        return;
    }
    g2d_poly poly;
    poly.setClip(true);
    poly.set_palette_color(palette, 255);
    poly.line(tx, ty, x1, y1);
    poly.line(tx, ty, x2, y2);
    poly.line(x1, y1, x2, y2);
}

// Returns 1 once a weapon is selected and the craft has target slots, even when the blink leaves
// the ring out of this frame.
int hud_draw_range_ring(int cx, int cy, int radius) {
    using namespace weapon_lock_detail;
    // 1.
    if (!hud_weapon_selected()) return 0;
    dynamic* player = dynamics_player_craft();
    craft_record* c = craft_record_of(player);
    if (!c || c->targets().empty()) return 0;
    // 2.
    target_slot& first = c->targets()[0];
    if (int8_t(first.store_slot) >= 0) {
        const object_core* target = slot_target(first);
        int colour = hud_color();
        const int k = weapon_can_engage(item_class_index(c->mount_item(0)), target);
        if (k == 0) colour = unsuited_colour;
        const objdef* weapon = objdef_from_handle(objdef_handle(k));
        const float max_range = weapon ? weapon->max_range : 0.0f;
        const float min_range = weapon ? weapon->min_range : 0.0f;
        // The upper bound is raised to at least 20 because clamp needs its limits in order. A
        // radius of 60 with half the scale's range gives 30; a tenth gives 6 and is raised to 20.
        int r = std::clamp(muldiv_sat(radius, int(max_range), hud_range_scale), 20, std::max(radius, 20));
        r = float_muldiv(float(r), float(scene_screen_width()), 640.0f);
        // A ring in the ordinary colour is steady, while one for an unsuited weapon blinks.
        if (colour == hud_color() || scene_blink_phase() == 0) {
            g2d_circle(cx, cy, r, colour, 255);
            hud_range_wedge(cx, cy, r, int(std::min(max_range, float(hud_range_scale))), colour, false);
            hud_range_wedge(cx, cy, r, int(min_range), colour, false);
            if (target) {
                // The gap runs from hull to hull, centre distance less both radii, and the clamp
                // holds it at 0 when they overlap.
                const double gap = slot_distance(target->position, player->position) - target->radius - player->radius;
                const int w = int(std::clamp(gap, 0.0, double(hud_range_scale)));
                // At the far limit the wedge blinks, which tells a target at or beyond the scale
                // from one measured on it.
                if (!(w == hud_range_scale && scene_blink_phase() == 1))
                    hud_range_wedge(cx, cy, r, w, colour, true);
            }
        }
    }
    // 3.
    g2d_poly poly;
    poly.setClip(true);
    const std::span<target_slot> slots = c->targets();
    for (size_t i = 0; i < used_slots(*c); ++i) {
        target_slot& t = slots[i];
        if (!slot_target(t) || int8_t(t.store_slot) < 0) continue;
        ring_slot(poly, *c, i, t, cx, cy);
    }
    // 4.
    return 1;
}

// Points to a target outside the view: a line runs from the anchor towards it and a boxed marker
// sits near the edge. Nothing is drawn for a target already inside the view rectangle or for the
// player's own craft.
void hud_draw_target_marker(int anchor_y, const obj_transform& camera, int left, int top, int right, int bottom) {
    using namespace weapon_lock_detail;
    // 1.
    dynamic* player = dynamics_player_craft();
    craft_record* c = craft_record_of(player);
    const object_core* target = c ? static_cast<object_core*>(head_resolve(c->craft_target)) : nullptr;
    if (!target || target == player) return;
    // 2.
    const int colour = hud_marker_colour ? hud_marker_colour : hud_color();
    // The colour override lasts for one marker and must be set again for the next.
    hud_marker_colour = 0;
    // 3.
    vec3d p = view_from_world(camera, target->position);
    // A target behind the viewer is projected with its depth mirrored and shows in one blink phase
    // only.
    if (p.z < 0) {
        if (scene_hud_blink() != 1) return;
        p.z = -p.z;
    }
    // The projection divides by depth, so a target almost level with the eye is left out.
    if (p.z < 0.01) return;
    // 4.
    int sx = 0, sy = 0;
    g2d_project(p.x, p.y, p.z, sx, sy);
    hud_clip_record saved;
    hud_save_clip(saved);
    hud_clip_view_rect();
    const int centre_x = scene_screen_width() / 2;
    // If the clipped line still starts at the target's own pixel, the target is in view and no
    // pointer is needed. This early exit has to restore the clip as well.
    if (g2d_clip_line(sx, sy, centre_x, anchor_y) == 0 && g2d_clipped_line.x1 == sx && g2d_clipped_line.y1 == sy) {
        hud_restore_clip(saved);
        return;
    }
    // 5.
    g2d_set_clip(left, top, right, bottom);
    if (g2d_clip_line(sx, sy, centre_x, anchor_y) == 0) {
        // The clip result is a shared global that later clip calls refill, so the ends are copied.
        const g2d_line_ends e = g2d_clipped_line;
        g2d_poly poly;
        poly.set_palette_color(colour, 255);
        poly.line(e.x1, e.y1, e.x2, e.y2);
        const int h = scale_x(2);
        poly.set_palette_color(hud_color(), 255);
        poly.line(e.x2 - h, e.y2, e.x2 + h + 1, e.y2);
        poly.line(e.x2, e.y2 - h, e.x2, e.y2 + h + 1);
    }
    // 6.
    g2d_set_clip(left + 12, top + 12, right - 12, bottom - 12);
    int ox = sx, oy = sy;
    // If no part of the line crosses the inset rectangle, the marker stays at the projected point
    // and the clip restored below trims it.
    if (g2d_clip_line(sx, sy, centre_x, hud_center_y) == 0) {
        ox = g2d_clipped_line.x1;
        oy = g2d_clipped_line.y1;
    }
    g2d_set_clip(left, top, right, bottom);
    // 7.
    if (scene_blink_phase() == 0) {
        g2d_poly poly;
        poly.setClip(true);
        poly.set_palette_color(colour, 255);
        poly.line(ox - 12, oy - 12, ox + 12, oy + 12);
        poly.line(ox - 12, oy + 12, ox + 12, oy - 12);
    }
    // 8.
    g2d_box_pal(ox - 6, oy - 6, ox + 6, oy + 6, colour, true);
    // The second box lies one pixel inside the first and thickens the outline, which stays steady
    // while the cross blinks.
    g2d_box_pal(ox - 5, oy - 5, ox + 5, oy + 5, colour, true);
    hud_restore_clip(saved);
}
