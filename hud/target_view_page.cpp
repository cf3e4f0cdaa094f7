// The Video Link and Stores Manifest pages: the camera placed in front of
// the player's target (or the missile's, or the tactical map's followed
// object), and `hud_draw_craft_status`, which draws the object's live
// picture in device viewport 1 with its read-outs or its cargo manifest.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/gauges.h"
#include "hud/helpers.h"
#include "hud/radar.h"
#include "hud/target_view.h"
#include "hud/vdd.h"
#include "multiplayer/multiplayer.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

namespace target_page_detail {

// Picks the object for the Video Link or Stores Manifest page, places a camera before it and draws
// the result. `hud_page_target_view` settles what to show, handles a missing or not yet identified
// target, and fills a request. `hud_draw_craft_status` draws the object in viewport 1, returns to
// viewport 0 and only then writes the read-outs or the manifest over the picture. The read-outs
// need the view centre set by that function, so they cannot run before it. Drawing also writes
// back: clamped shield and armour points go to the object, the corrected page to the craft.
constexpr int tactical_map_view = 32;

craft_record* player_record() { return craft_record_of(dynamics_player_craft()); }

// Null both for no object and for one that is not full. The page uses this to tell objects with
// status and cargo data from those with only a picture and a name.
dynamic* full_of(object_core* o) { return o && o->is_full() ? o->as_dynamic() : nullptr; }

// A base-palette entry as opaque ARGB.
uint32_t base_argb(int index) {
    const palette_colour& c = base_palette[size_t(index)];
    // Each component is multiplied by 4, so an entry of 63 becomes 252. The index is not checked
    // and must lie inside the palette.
    return 0xFF000000u | uint32_t(c.r << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.b << 2);
}

// The palette colour of the object's radar contact, else the HUD colour.
int name_colour(const object_core* o) {
    // The first contact that refers to the object decides, so the name matches the object's colour
    // on the radar.
    for (int i = 0; i < contact_count; ++i)
        if (contact_buffer[i].object == o) return contact_buffer[i].colour;
    return hud_color();
}

// Only gathers the facts; several can hold at once, and `hud_state_word` decides which one is
// named.
target_state state_of(dynamic& d) {
    target_state s;
    s.afloat = d.is_afloat();
    s.maneuver = d.maneuver;
    s.under_water = d.is_under_water();
    s.aground = is_beached(d) || d.is_on_seabed();
    s.towed = bool(d.towed_by);
    s.in_transit = bool(d.transit);
    s.orbiting = bool(d.orbit_centre);
    s.navigating = nav_reference(d) != nullptr;
    s.order = d.order;
    s.has_goal = bool(d.goal);
    s.escorting = bool(d.leader) || bool(d.escorted);
    s.waypoint_order = order_is_waypoint(d);
    s.free_order = order_is_free(d);
    return s;
}

// The remaining transit time of an object in hyperspace, ms.
int32_t transit_remaining(const dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.transit);
    // A block too short to hold the anomaly reads as no time left, and nothing past its end is
    // copied.
    if (bytes.size() < sizeof(hyperspace_anomaly)) return 0;
    hyperspace_anomaly a;
    // Copied out of the raw bytes because they need not be aligned for the structure.
    std::memcpy(&a, bytes.data(), sizeof a);
    // Negative once the elapsed time has passed the duration; `hud_eta_text` shows that as 0.
    return a.duration - a.elapsed;
}

void draw_gauges(dynamic& d, int left, int right, int top, int bottom) {
    // Objects with this class flag get neither gauges nor the SOS and DISABLED words, and their
    // points are not clamped.
    if (d.class_flags() & 0x1000000u) return;
    // The record is packed: its points are clamped by value and written back.
    int32_t shield = d.shield, armour = d.armour;
    const bool shield_gauge = hud_clamp_gauge_points(shield, d.shield_max);
    const bool armour_gauge = hud_clamp_gauge_points(armour, d.armour_max);
    // Written back even when a gauge is not shown; in that case the clamp has left the value as it
    // was.
    d.shield = shield, d.armour = armour;
    if (shield_gauge) {
        g2d_text_pal("S", left + w_units(2), top + h_units(12), 2, 0, 15, false);
        // The bar takes both the percentage and the points: 150 of 200 passes 75 and 150.
        hud_draw_vbar_gauge(left + w_units(6), bottom - h_units(14), left + w_units(9), top + h_units(14),
                            muldiv_sat(100, shield, d.shield_max), shield, 1, false);
    }
    // Tested first, so a derelict that has surrendered reads SOS.
    if (d.surrendered) g2d_text_pal(" SOS ", right - w_units(18), bottom - h_units(14), 0x106, 2, 0x30000, false);
    else if (d.derelict) g2d_text_pal(" DISABLED ", right - w_units(18), bottom - h_units(14), 0x106, 2, 0x30000, false);
    if (armour_gauge) {
        g2d_text_pal("A", right - w_units(2), top + h_units(12), 6, 0, 15, false);
        hud_draw_vbar_gauge(right - w_units(6), bottom - h_units(14), right - w_units(9), top + h_units(14),
                            muldiv_sat(100, armour, d.armour_max), armour, 0, false);
    }
}

void draw_capture_reticle(craft_record& player, dynamic& target, int left, int right, int top, int bottom) {
    const int h = bottom - top, wd = right - left;
    const int x0 = (left + right) / 2, y0 = (top + bottom) / 2;
    // Measured from the player's tow point, not the craft's origin, so the mark and the range
    // refer to where the tow takes hold.
    const vec3d v = vec3d_sub(target.position, tow_point(player));
    const int dist = int(vec3d_length(v));
    const vec3d u = vec3d_normalize(v);
    // The direction's part along the player's axis 1 runs from -1 to 1 and is scaled to half the
    // picture: with a width of 200, 0.5 moves the mark 50 pixels. The mark meets the centre when
    // both sideways parts are 0.
    const int x = x0 + float_muldiv(float(wd), float(vec3d_dot(u, player.transform.axis(1))), 2);
    // Subtracted because screen y grows downwards.
    const int y = y0 - float_muldiv(float(h), float(vec3d_dot(u, player.transform.axis(2))), 2);
    const int base_hh = h / h_units(6), base_hw = wd / w_units(4);
    int hh = base_hh, hw = base_hw;
    g2d_poly lines;
    const bool hooked = dynamic_resolve(target.towed_by) == &player;
    // The target must be free, able to be towed, and the player's tow chain must not loop;
    // otherwise the cross is drawn in place of the box.
    const bool towable = !target.towed_by && target.can_be_towed() && !tow_chain_loops(player);
    switch (hud_capture_form(hooked, scene_blink_phase() != 0, towable)) {
    case capture_form::hooked:
        g2d_text_pal(msgtree_lookup("HUD_CAPTURE"), x0, bottom - 1, 10, 0, 11, false);
        break;
    case capture_form::hidden: break;
    case capture_form::box:
    case capture_form::cross: {
        char text[96];
        hud_format_km(text, sizeof text, msgtree_lookup("HUD_CAPTURE_RNG"), float(dist));
        g2d_text_pal(text, x0, bottom - 1, 10, 0, 11, false);
        // The mark closes on the bracket size as the range falls. At 40000 the growth is min(10,
        // hw) / 2, so 5 when `hw` is at least 10; it never exceeds half of `hw`.
        const int s = std::min(dist / 4000, hw) >> 1;
        hh += s, hw += s;
        // The mark can be pushed past the picture's edge by its offset and growth, so it is drawn
        // clipped. The brackets lie around the centre and switch clipping off again.
        lines.setClip(true);
        if (towable) {
            lines.set_palette_color(11, 255);
            lines.line(x - hw, y - hh, x + hw, y - hh);
            lines.line(x - hw, y + hh, x + hw, y + hh);
            lines.line(x - hw, y - hh, x - hw, y + hh);
            lines.line(x + hw, y - hh, x + hw, y + hh);
        } else {
            lines.set_palette_color(79, 255);
            // Three copies one pixel apart thicken the strokes. `hh` serves for both directions,
            // which keeps the cross square.
            for (const int d : {0, -1, 1}) {
                lines.line(x - hh + d, y - hh, x + hh + d, y + hh);
                lines.line(x - hh + d, y + hh, x + hh + d, y - hh);
            }
        }
        break;
    }
    }
    // The corner brackets around the centre, always.
    lines.set_palette_color(3, 255);
    lines.setClip(false);
    const int a = w_units(3);
    for (const int sx : {-1, 1})
        for (const int sy : {-1, 1}) {
            // The brackets use the base sizes and not the grown ones, so they stay put as the
            // range changes. Both strokes of a corner run inwards, towards the centre.
            const int cx = x0 + sx * base_hw, cy = y0 + sy * base_hh;
            lines.line(cx, cy, cx, cy - sy * a);
            lines.line(cx, cy, cx - sx * a, cy);
        }
}

void draw_readouts(dynamic* d, object_core& o, int left, int right, int top, int bottom) {
    // Set by `hud_draw_craft_status` for this picture just before the call.
    const int cx = view_centre_x;
    craft_record* player = player_record();
    dynamic* missile = dynamic_resolve(missile_view_object);
    // Telemetry takes the place of the whole status block, gauges included, but only for a missile
    // whose `home` is the player's craft. The name line below is still written.
    if (missile && player && dynamic_resolve(missile->home) == player) {
        const int colour = hud_color();
        g2d_text_pal(hud_missile_burn_text(missile->lifetime).c_str(), cx, top + h_units(14), 8, 0, colour, false);
        g2d_text_pal(hud_missile_speed_text(vec3d_length(missile->velocity)).c_str(), cx, top + h_units(26), 8, 0,
                     colour, false);
        char range[96];
        const vec3d goal = nav_goal_position(*missile, false);
        hud_format_km(range, sizeof range, msgtree_lookup("HUD_MC_RANGE"), vec3d_length(vec3d_sub(goal, missile->position)));
        g2d_text_pal(range, cx, top + h_units(38), 8, 0, colour, false);
    } else if (d) {
        const objdef* def = d->definition();
        // `hud_health_fields` picks bytes by position, so this order must stay: engines, weapons,
        // structure, systems. It prints the systems byte first.
        const uint8_t health[4] = {d->health_engines, d->health_weapons, d->health_structure, d->health_systems};
        // An object without a definition has mask 0 and shows dashes in all four fields.
        const std::string fields = hud_health_fields(def ? def->subsystem_mask() : 0, health);
        g2d_text_pal(fields.c_str(), cx, top + h_units(12), 8, 0, d->condition < 10 ? 4 : hud_color(), false);
        const std::string rebuild = hud_rebuild_text(d->rebuild_countdown);
        if (!rebuild.empty())
            g2d_text_pal(rebuild.c_str(), cx, top + h_units(40), 0x108, 2, uint32_t(hud_color()) << 16, false);
        if (d->event_bits & 0x80) g2d_text_pal(" EMD ", left + w_units(18), bottom - h_units(14), 0x102, 2, 0x30000, false);
        draw_gauges(*d, left, right, top, bottom);
        const char* word = hud_state_word(state_of(*d));
        if (*word) g2d_text_pal(word, (left + right) / 2, bottom - h_units(14), 0x10A, 2, 0x30000, false);
    }
    // The name line.
    const int k = name_colour(&o);
    // The cast turns a negative class index into a huge one, so a single comparison rejects both
    // ends.
    if (d && size_t(o.class_index) < object_class_list.size()) {
        const std::string& class_name = object_class_list[o.class_index].name;
        // The class line is left out when it would only repeat the object's own short name,
        // whatever the letter case.
        if (!platform::equal_nocase(class_name.c_str(), short_name(&o)))
            g2d_text_pal(class_name.c_str(), cx, top + h_units(24), 8, 0, uint32_t(k), false);
    }
    g2d_text_pal(full_name(&o), cx, top, 8, 0, uint32_t(k), false);
    if (!player) return;
    // The reference caption.
    if (!player->tow_target && d) {
        char text[128] = "";
        const object_core* ref = nav_reference(*d);
        // An object that is its own reference gets no caption from here, but a multiplayer program
        // still tries the id below.
        if (ref && ref != &o) {
            std::snprintf(text, sizeof text, "(%s)", full_name(ref));
        } else if (multiplayer_program) {
            // The reference the object's master sent, by its network id.
            const int r = d->mp_nav_reference_id;
            // The id is checked before it indexes `mp_objects`, and the object's own id is passed
            // over just as its own reference is above.
            if (mp_id_valid(r) && r != d->mp_id) {
                if (const object_core* remote = static_cast<const object_core*>(head_resolve(mp_objects[r])))
                    std::snprintf(text, sizeof text, "(%s)", remote->display_name(false));
            }
        }
        if (text[0]) g2d_text_pal(text, cx, bottom - 1, 10, 0, uint32_t(hud_color()), false);
    }
    // Noise comes after the texts and so covers them; the capture reticle is drawn later and stays
    // on top.
    if ((player->event_bits & 0x80) || (hud_strip_flags(*player) & 0x20)) g2d_noise(left, top, right, bottom);
    if (d && dynamic_resolve(player->tow_target) == d) draw_capture_reticle(*player, *d, left, right, top, bottom);
}

void draw_manifest(dynamic* d, int left, int right, int top, int bottom, int8_t* page_byte) {
    if (!d) return;
    craft_record* player = player_record();
    const objdef* def = d->definition();
    const bool cargo_pod = def && def->class_type == 4;
    // The stores are listed for class type 4, for a friend of the player and for a captured
    // object. Any other object gets only the message, and the page byte is left alone.
    if (!cargo_pod && !(player && player->is_friend(d)) && !is_captured(*d)) {
        g2d_text_pal(msgtree_lookup("HUD_NO_STORES_INFO"), (left + right) >> 1, top + 1, 8, 1, 4, false);
        return;
    }
    int x = left + w_units(36), y = top + h_units(4), font = 0;
    const int rh = h_units(12);
    if (scene_screen_width() < 1024) font = 2, x = left + w_units(32);
    // Sixteen units are kept back from the list, and a row height of 0 gives no rows instead of a
    // division by zero. A picture 140 units high holds (140 - 16) / 12 = 10 rows.
    const int rows = rh > 0 ? (bottom - top - h_units(16)) / rh : 0;
    // The scratch list is shared, so it must be cleared before the cargo is copied in, and it must
    // hold this object's cargo until the loop below has finished.
    cargo_scratch_clear();
    cargo_to_scratch(*d);
    // This range stays in the list only for a captured object that is not a person; for others it
    // is removed before counting, so it takes up no rows or pages.
    if (!(is_captured(*d) && !d->is_person())) cargo_scratch_clear_range(445, 461);
    int count = 0;
    // Counts the kinds of item present, not their quantities, because each kind takes one row.
    for (int i = 0; i < cargo_item_types; ++i) count += cargo_scratch[i] != 0;
    const manifest_paging paging = hud_manifest_paging(count, rows, page_byte ? *page_byte : 0);
    // An empty manifest stores -1, which the next call reads as page 0, so the list starts at its
    // first page once there is cargo.
    if (page_byte) *page_byte = int8_t(paging.page);
    g2d_text_pal(msgtree_lookup("HUD_CARGO_MANIFEST"), x, y, 0, font, 15, false);
    char text[64];
    // Without pages the page is -1, and this reads 0/0.
    std::snprintf(text, sizeof text, "%d/%d", paging.page + 1, paging.pages);
    g2d_text_pal(text, right - 1, y, 4, font, 15, false);
    y += rh;
    if (paging.page < 0) return;
    // Only kinds that are present use up the skip: the third page at 10 rows passes over the first
    // 20 of them, not the first 20 item types.
    int skip = paging.page * rows, shown = 0;
    for (int i = 0; i < cargo_item_types && shown < rows; ++i) {
        if (cargo_scratch[i] == 0) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        std::snprintf(text, sizeof text, "%d: ", cargo_scratch[i]);
        g2d_text_pal(text, x, y, 4, font, 15, false);
        // An item past the end of the table keeps its row and quantity and has a blank name, so
        // the rows still agree with the count.
        const char* name = size_t(i) < item_table.size() ? item_table[size_t(i)].name : "";
        g2d_text_pal(name, x, y, 0, font, 15, false);
        y += rh;
        ++shown;
    }
}

}  // namespace target_page_detail

void hud_draw_craft_status(const target_view_request& q) {
    using namespace target_page_detail;
    object_core* o = q.object;
    if (!o || !gfx) return;
    dynamic* d = full_of(o);
    // Static, so the pointer handed to `setViewport` stays valid after the call. Each call shares
    // it and fills in the fields it uses again.
    static GfxViewport viewport;
    viewport.x = q.left;
    viewport.y = q.top;
    // The rectangle includes both edges: left 10 and right 109 give a width of 100.
    viewport.width = q.right - q.left + 1;
    viewport.height = q.bottom - q.top + 1;
    viewport.ortho = 0;
    viewport.fov = 60;
    const target_view_planes planes = hud_target_view_planes(o->radius, q.map_location);
    viewport.nearZ = planes.near_z;
    viewport.farZ = planes.far_z;
    gfx->setViewport(1, &viewport);
    gfx->selectViewport(1);
    gfx->clear(6);
    // These globals describe the picture from here on and are not put back, so later drawing that
    // reads them must set its own.
    view_centre_x = (q.left + q.right) >> 1;
    view_centre_y = (q.top + q.bottom) >> 1;
    view_half_width = q.right - view_centre_x + 1;
    view_half_height = q.bottom - view_centre_y + 1;
    g2d_set_clip(q.left - 1, q.top - 1, q.right, q.bottom);
    scene_fade_level = int8_t(o->life);
    region* where = region_from_handle(o->region);
    if (d) {
        model_draw_switch = 0;
        // Dropping quads queued earlier keeps them out of this picture.
        gfx->discardQuads();
        gfx->pushState(0, 1);
        gfx->pushState(2, 1);
        scene_draw_object(where, o, q.view, 0, 1, 0);
        gfx->popState(0);
        gfx->popState(2);
        // The object's quads must go out while viewport 1 is still selected; the switch is turned
        // on again straight after.
        gfx->flushQuads();
        model_draw_switch = 1;
        if (d->transit) {
            const int w = q.right - q.left, h = q.bottom - q.top;
            // The noise leaves a border of a twelfth on each side: in a picture 240 wide it starts
            // 20 pixels in.
            g2d_noise(q.left + w / 12, q.top + h / 12, q.right - w / 12, q.bottom - h / 12);
            if (!q.manifest) {
                const std::string eta = hud_eta_text(transit_remaining(*d), scene_blink_phase() == 1);
                g2d_text_pal(eta.c_str(), (q.left + q.right) / 2, (q.top + q.bottom) / 2, 0x109, 0, 0x30000, false);
            }
        }
    } else if (q.map_location) {
        g2d_draw_wireframe(q.view, o->location_map_colour());
    } else {
        gfx->discardQuads();
        scene_draw_object(where, o, q.view, 0, 1, 0);
        gfx->flushQuads();
    }
    // The box, the read-outs and the manifest are placed in screen pixels, so they are drawn with
    // viewport 0 selected again.
    gfx->selectViewport(0);
    if (missile_view_object && dynamic_resolve(missile_view_object))
        g2d_fill_bevel_box(q.left + 1, q.top + 1, q.right - 1, q.bottom - 1, 10, 0x7FFF0000u);
    if (q.manifest) draw_manifest(d, q.left, q.right, q.top, q.bottom, q.manifest_page);
    else draw_readouts(d, *o, q.left, q.right, q.top, q.bottom);
}

void hud_page_target_view(int left, int right, int top, int bottom, bool manifest) {
    using namespace target_page_detail;
    craft_record* c = player_record();
    if (!c) return;
    object_core* target = static_cast<object_core*>(head_resolve(c->craft_target));
    object_core* t = target;
    // Decided by the player's own target, before `t` may be switched to another object.
    // `draw_manifest` returns at once if that other object is not full.
    if (!full_of(t)) manifest = false;
    dynamic* missile = dynamic_resolve(missile_view_object);
    if (missile) t = nav_reference(*missile);
    // Comes last, so on the tactical map the followed object wins over the missile's reference.
    if (view_mode == tactical_map_view) t = tacops_tracked;
    const int mx = (left + right) >> 1, my = (top + bottom) >> 1;
    if (hud_view_region() != region_from_handle(c->region) && scene_hud_blink() == 1)
        g2d_fill_rect(left + 1, bottom - 3, left + 3, bottom - 1, base_argb(15), false);
    auto no_target = [&] { g2d_text_pal(msgtree_lookup("HUD_NO_TARGET"), mx, my, 9, 1, 4, false); };
    if (!t || !t->model) return no_target();
    // Only the player's own target has to be identified first; an object reached through the
    // missile or the map is shown at once unless it is that same target.
    if (t == target) {
        const int p = identified_percent(t);
        // 98 still shows the scanning bar; 99 is enough for the picture.
        if (p < 99) {
            if (scene_blink_phase() == 0) g2d_text_pal(msgtree_lookup("HUD_SCANNING"), mx, my, 10, 0, 4, false);
            // The bar fills the width less 8 pixels: 208 wide at 50 percent gives 100. The box
            // after it marks the full length.
            g2d_fill_rect(left + 4, my + 2, left + 4 + muldiv_sat(right - left - 8, p, 100), my + 12,
                          base_argb(105), false);
            g2d_box_pal(left + 4, my + 2, right - 4, my + 12, 111, false);
            char text[16];
            std::snprintf(text, sizeof text, "%d%%", p);
            g2d_text_pal(text, mx, my + 4, 8, 0, 15, false);
            return;
        }
    }
    const vec3d eye = view_mode == tactical_map_view ? tacops_eye_position() : c->position;
    const vec3d dir = vec3d_sub(t->position, eye);
    // A distance under 1 is cut to 0: the eye is then practically on the target and has no
    // direction to look along.
    if (int(vec3d_length(dir)) == 0) return no_target();
    const vec3d fd = vec3d_normalize(dir);
    if (fd.x == 0 && fd.y == 0 && fd.z == 0) return no_target();
    const target_view_basis basis = hud_target_view_basis(zrVector(float(fd.x), float(fd.y), float(fd.z)));
    obj_transform camera;
    // The rows across, up and ahead go into the matrix in this order, which is the one the missile
    // branch below has to reproduce.
    const zrVector rows[3] = {basis.s, basis.u, basis.f};
    for (int r = 0; r < 3; ++r) {
        camera.r[3 * r] = rows[r].x;
        camera.r[3 * r + 1] = rows[r].y;
        camera.r[3 * r + 2] = rows[r].z;
    }
    bool map_location = false;
    double radius = t->radius;
    // A fixed radius places the camera 400000 away, so a globe of that radius ends at 600000,
    // exactly the far plane `hud_target_view_planes` gives map locations.
    if (t->is_map_location()) radius = 200000, map_location = true;
    // The camera's place relative to the target: two radii back along the line of sight. The real
    // distance drops out, so objects of different sizes fill the picture alike.
    vec3d offset = {-2 * radius * fd.x, -2 * radius * fd.y, -2 * radius * fd.z};
    if (t->is_person()) {
        if (dynamic* person = full_of(t)) {
            // A person is viewed from eye height, measured along the person's own up axis and not
            // the world's, so it holds when the body is tilted.
            const vec3d up = person->transform.axis(2);
            const double eye_height = fp_eye_height(*person);
            offset = {offset.x + up.x * eye_height, offset.y + up.y * eye_height, offset.z + up.z * eye_height};
        }
    }
    // Needs the rotation filled in above. For a radius of 50 the offset turns into a point 100
    // straight ahead of the camera.
    camera.origin = obj_transform_rotate({-offset.x, -offset.y, -offset.z}, camera);
    // The missile's view replaces both rotation and origin. Here the real distance counts, so the
    // object grows as the missile nears it. It also applies on the tactical map, with the followed
    // object seen from the missile.
    if (missile) {
        obj_transform frame;
        obj_transform_set_direction(frame, missile->transform.axis(0));
        // The frame's axis 0 points ahead, so axes 1, 2 and 0 fill the rows across, up and ahead.
        const int order[3] = {1, 2, 0};
        for (int r = 0; r < 3; ++r) {
            const vec3d a = frame.axis(order[r]);
            camera.r[3 * r] = float(a.x);
            camera.r[3 * r + 1] = float(a.y);
            camera.r[3 * r + 2] = float(a.z);
        }
        camera.origin = obj_transform_rotate(vec3d_sub(t->transform.origin, missile->transform.origin), camera);
    }
    target_view_request q;
    q.left = left, q.right = right, q.top = top, q.bottom = bottom;
    // The camera's origin already holds the target's place relative to the
    // eye, so the target's own rotation is composed without its origin.
    obj_transform placed = t->transform;
    placed.origin.set(0, 0, 0);
    obj_transform_compose(q.view, camera, placed);
    q.object = t;
    q.manifest = manifest;
    q.map_location = map_location;
    // The mask keeps the page number within 0 to 7. The cursor is passed by address as a signed
    // byte, so the manifest can store its corrected page there, -1 included.
    q.manifest_page = reinterpret_cast<int8_t*>(&page_cursor(*c, vdd_page(*c) & 7));
    hud_draw_craft_status(q);
}
