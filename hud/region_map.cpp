// The region map, page 0 of the navigation display: in space a top view in
// the camera's frame with a grid towards the target and the navigation
// contacts as shaded dots on stems; on a planet surface a north-up map of
// the terrain's tiles and marked sites with the ground radar's sweep or
// ring revealing contacts (see nav_display.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/contacts.h"
#include "hud/helpers.h"
#include "hud/hud_map.h"
#include "hud/markers.h"
#include "hud/nav_display.h"
#include "hud/object_fields.h"
#include "hud/radar.h"
#include "hud/radar_display.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace region_map_detail {

// Draws the region map in one of two forms, chosen by whether the craft's region has a surface. In
// space, contacts are turned into the camera's frame, scaled by a power of two and drawn over a
// grid; on a surface, a north-up map draws tile and site frames first and then the contacts that
// radar has revealed. Both forms read the shared contact list, the HUD target and the zoom
// exponent in the craft record, and both store dot positions in the entries while the pointer is
// over the map. Class bit 0x2, which keeps a contact off the radar scope, is what admits it here.
// Revealing depends on the sweep countdown, and detection marks outlast the frame that set them.
constexpr uint32_t class_navigation = 0x2;
constexpr uint32_t class_ground_target = 0x100;
constexpr int grid_colour = 106;
constexpr double tile_units = 204800.0;
constexpr double reveal_cos = 0.95;

craft_record* player_record() { return craft_record_of(dynamics_player_craft()); }

int dot_half() { return scene_screen_width() >= 1024 ? 2 : 1; }

// Edges count as inside here, unlike in `hud_map_inside`.
bool mouse_in(int left, int right, int top, int bottom) {
    const int mx = scene_mouse_x(), my = scene_mouse_y();
    return mx >= left && mx <= right && my >= top && my <= bottom;
}

// The target's range and the craft's own speed, its name and its marker in
// the 3D view.
void target_readouts(const obj_transform& camera, dynamic& craft, object_core* target, int colour, int left,
                     int right, int top) {
    const vec3d apart = vec3d_sub(target->position, craft.position);
    const float range = vec3d_length(apart) - target->radius - craft.radius;
    char text[64];
    hud_format_km(text, sizeof text, "R ", range);
    const int y = top + h_units(12);
    g2d_text_pal(text, left + 1, y, 0, 0, range < 1000000.0f ? 79u : 95u, false);
    // The single-player program reads the plain velocity.
    const vec3d velocity = multiplayer_program ? craft.frame_velocity(scene_frame_clock_ms()) : craft.velocity;
    std::snprintf(text, sizeof text, "C %ld", long(vec3d_length(velocity)));
    g2d_text_pal(text, right - 1, y, 4, 0, vec3d_dot(velocity, apart) < 0 ? 79u : 95u, false);
    g2d_text_pal(full_name(target), (left + right) / 2, top + 1, 8, 0, uint32_t(colour), false);
    const vec3d p = view_from_world(camera, target->position);
    hud_draw_object_marker(target->as_dynamic(), craft.position, p.x, p.y, p.z, colour, marker_bracket, 0, 0, 0);
}

void no_target_texts(int left, int right, int top) {
    const uint32_t colour = hud_hidden ? uint32_t(hud_color()) : 111u;
    g2d_text_pal("R 0", left + 1, top + h_units(12), 0, 0, colour, false);
    g2d_text_pal("C 0", right - 1, top + h_units(12), 4, 0, colour, false);
}

void zoom_label(int left, int bottom, int exponent) {
    char text[24];
    // The clamp keeps the shift within a signed int. An exponent of 6 prints "x64"; negative ones
    // print "x1".
    std::snprintf(text, sizeof text, "x%d", 1 << std::clamp(exponent, 0, 30));
    g2d_text_pal(text, left + 1, bottom - 1, 2, 0, 15, false);
}

// A surface map offset from a world offset: the terrain's axes, the same
// as the tiles and the map image (east right, north up; world y is east,
// world x north).
void surface_offset(const vec3d& v, double k, int& x, int& y) {
    x = int(std::trunc(k * v.y));
    y = int(std::trunc(k * v.x));
}

}  // namespace region_map_detail

int hud_map_zoom_step(int zoom, int step, bool surface) {
    const int top = surface ? map_zoom_surface_max : map_zoom_space_max;
    // `std::clamp` needs its upper bound not below the lower one; the inner max guarantees that
    // whatever the limits are set to. Steps past either end stay at the end.
    return std::clamp(zoom + step, map_zoom_min, std::max(top, map_zoom_min));
}

// Flattens the view offset onto its x and z axes; each zoom step doubles the distance one pixel
// stands for. The lost y component survives as shade: level gives 40, straight along +y gives 8,
// and straight along -y gives 72, cut to 63.
map_point hud_map_project(const vec3d& position, const vec3d& player_position, const obj_transform& camera,
                          int zoom) {
    map_point m;
    m.v = obj_transform_rotate(vec3d_sub(position, player_position), camera);
    const double scale = std::ldexp(1.0, std::clamp(zoom, 0, 62));
    m.x = int(std::trunc(m.v.x / scale));
    m.y = int(std::trunc(m.v.z / scale));
    const vec3d unit = vec3d_normalize(m.v);
    m.shade = std::clamp(int(std::trunc(-unit.y * 32.0)) + 40, 0, 63);
    return m;
}

// Adds the shade to every channel after widening it by four, saturating at 255: a component of 50
// with shade 40 becomes 240, one of 60 would reach 280 and is cut. Colour 9 is replaced by entry
// 135 before the lookup.
uint32_t hud_map_dot_argb(int colour, int shade) {
    if (colour == 9) colour = 135;
    const palette_colour& c = base_palette[size_t(colour & 0xFF)];
    auto part = [shade](int v) { return uint32_t(std::clamp(v * 4 + shade, 0, 255)); };
    return 0xFF000000u | part(c.r) << 16 | part(c.g) << 8 | part(c.b);
}

// Tests the dot's centre only, and a centre exactly on the border is outside.
bool hud_map_inside(int x, int y, int left, int right, int top, int bottom) {
    return x > left && x < right && y > top && y < bottom;
}

// Returns the grid as screen segments without drawing, 34 of them with a target and none without.
// Points are laid out in a flat frame (a, b), turned by `t` and then into the craft's frame, so
// the grid tilts and turns as the craft does.
std::vector<map_segment> hud_region_map_grid_lines(int left, int right, int top, int bottom, const dynamic& craft,
                                                   const vec3d* target) {
    std::vector<map_segment> out;
    if (!target) return out;
    const region* r = region_from_handle(craft.region);
    obj_transform t;
    // In space the grid is aimed from the craft at the target; on a surface `t` keeps its default
    // value, so the target's direction has no effect there.
    if (!(r && r->surface_kind != 0)) obj_transform_set_direction(t, vec3d_sub(*target, craft.position));
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // The factor 65536 is divided out again in `place`, so the sizes come out in pixels: a map
    // from 100 to 300 has f worth 100 and a step worth 20.
    const double f = double(cx - left) * 65536.0;
    const double step = double(right - left) * 65536.0 / 10.0;
    auto place = [&](double a, double b, int& x, int& y) {
        const vec3d p = obj_transform_unrotate(obj_transform_rotate(vec3d(a, b, 0), t), craft.transform);
        // The craft frame's y runs to the right on the screen and its x runs up.
        x = cx + int(std::trunc(p.y / 65536.0));
        y = cy - int(std::trunc(p.x / 65536.0));
    };
    auto segment = [&](double a1, double b1, double a2, double b2) {
        map_segment s{};
        place(a1, b1, s.x1, s.y1);
        place(a2, b2, s.x2, s.y2);
        out.push_back(s);
    };
    // Eleven lines each way, both outer edges included.
    for (int k = 0; k <= 10; ++k) {
        const double m = -f + k * step;
        segment(m, -f, m, f);
        segment(-f, m, f, m);
    }
    // Each pass draws two wings that meet at (m, 0) and trail back by five steps, giving six
    // chevrons pointing along +a. In the 200-pixel example the tips lie at 100, 80, 60, 40, 20 and
    // 0.
    for (int k = 0; k < 6; ++k) {
        const double m = f - k * step;
        segment(m, 0, m - 5 * step, -f);
        segment(m - 5 * step, f, m, 0);
    }
    return out;
}

void hud_region_map_grid(int left, int right, int top, int bottom, int colour) {
    dynamic* craft = dynamics_player_craft();
    const craft_record* c = craft_record_of(craft);
    if (!c) return;
    const object_core* target = static_cast<const object_core*>(head_resolve(c->craft_target));
    // The grid function takes a pointer, with null for no target, so the position is copied to a
    // local that outlives the call.
    const vec3d at = target ? target->position : vec3d();
    for (const map_segment& s : hud_region_map_grid_lines(left, right, top, bottom, *craft, target ? &at : nullptr))
        g2d_line_pal(s.x1, s.y1, s.x2, s.y2, colour, true);
}

// Unit vector of the sweep line with y up. The counter runs down, so the line turns clockwise:
// 2000 points right, 1500 down, 1000 left and 500 up.
vec3d hud_sweep_direction(int sweep_ms) {
    const double a = double(sweep_ms) / double(radar_sweep_period_ms) * 2.0 * 3.14159265358979323846;
    return vec3d(std::cos(a), std::sin(a), 0);
}

// Radius of the growing ring, or 0 for no ring. With radius 100, 1750 ms left gives 50; at 1500
// the result equals the radius and becomes 0, so the ring lives for the first 500 ms of a period.
int hud_ring_radius(int radius, int sweep_ms) {
    const int r = muldiv_sat(radius, radar_sweep_period_ms - sweep_ms, 500);
    return r > 1 && r < radius ? r : 0;
}

// Compares directions only, so distance does not matter: a cosine above 0.95 means within about 18
// degrees to either side of the line.
bool hud_sweep_reveals(const vec3d& v, const vec3d& sweep) {
    return double(vec3d_dot(vec3d_normalize(v), sweep)) > region_map_detail::reveal_cos;
}

// Covers the whole disc inside the ring and not just its edge, so a contact passed between two
// frames is still caught. The products are formed in double, which keeps large offsets from
// overflowing an int.
bool hud_ring_reveals(int x, int y, int ring) {
    return ring != 0 && double(x) * x + double(y) * y <= double(ring) * ring;
}

void hud_page_region_map(int left, int right, int top, int bottom, const obj_transform& camera) {
    using namespace region_map_detail;
    dynamic* craft = dynamics_player_craft();
    craft_record* c = craft_record_of(craft);
    if (!c) return;
    // 1.
    radar_build_contacts(hud_view_region());
    // 2.
    if (c->order_bits == 1 || c->order_bits == 3) {
        // The stored position is marked in the 3D view whichever form of the map follows, because
        // this comes before the surface branch returns.
        const vec3d p = view_from_world(camera, c->stored_position);
        hud_draw_object_marker(nullptr, c->position, p.x, p.y, p.z, 15, marker_plus, 0, 1, 0);
    }
    // 3.
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const int radius = cx - left;
    const region* own = region_from_handle(c->region);
    if (own && own->surface_kind != 0) {
        // 5.
        if (map_zoom_exp(*c) > map_zoom_surface_max - 1) {
            set_map_zoom_exp(*c, map_zoom_surface_max);
            // The terrain engine draws no map picture yet; its window waits
            // for it (the reset of its mask with it).
        }
        const int h1 = c->attitude_cos_heading, h2 = c->attitude_sin_heading;
        // The heading line: the sine moves it right and the cosine up, so heading 0 points to the
        // top of the map. It is drawn two pixels longer than the half width.
        g2d_line_pal(cx, cy, cx + fixed_mul(radius + 2, h2), cy - fixed_mul(radius + 2, h1), 95, true);
        hud_surface_map_tiles(left, right, top, bottom, camera);
        // Contacts follow the tiles so that their dots lie over the frames; at the top exponent
        // they are not drawn.
        if (map_zoom_exp(*c) < map_zoom_surface_max) hud_surface_map_contacts(left, right, top, bottom, camera);
        return;
    }
    // 4.1.
    hud_region_map_grid(left, right, top, bottom, grid_colour);
    // 4.2-3.
    const bool mouse = mouse_in(left, right, top, bottom);
    const object_core* target = static_cast<const object_core*>(head_resolve(c->craft_target));
    const int s = dot_half();
    bool seen = false;
    int seen_x = 0, seen_y = 0;
    uint32_t seen_argb = 0;
    for (int i = 0; i < contact_count; ++i) {
        contact_entry& e = contact_buffer[i];
        if (!e.object || e.object == craft) continue;
        if (!(e.object->class_flags() & class_navigation)) continue;
        // The offset is taken from the craft, but the axes are the camera's, so turning the view
        // turns the map.
        const map_point m = hud_map_project(contact_cached_position(e), craft->position, camera, map_zoom_exp(*c));
        const bool is_target = e.object == target;
        if (is_target)
            target_readouts(camera, *craft, e.object, e.colour, left, right, top);
        const int x = cx + m.x, y = cy - m.y;
        if (!hud_map_inside(x, y, left, right, top, bottom)) continue;
        const uint32_t argb = hud_map_dot_argb(e.colour, m.shade);
        // The target's dot is held back and drawn after the loop, over the others and only while
        // the blink is on; its stem is drawn here in every frame.
        if (is_target) {
            seen = true;
            seen_x = x, seen_y = y, seen_argb = argb;
        } else {
            g2d_fill_rect(x - s, y - s, x + s, y + s, argb, false);
        }
        const vec3d unit = vec3d_normalize(m.v);
        // The stem runs from the dot to a point at most ten pixels from the centre, in the
        // contact's direction. The nearer the contact is to the view's y axis, the closer that end
        // comes to the centre.
        g2d_line(x, y, cx + int(std::trunc(unit.x * 10.0)), cy - int(std::trunc(unit.z * 10.0)), argb, true);
        if (mouse) {
            e.screen_x = int16_t(x);
            e.screen_y = int16_t(y);
        }
    }
    // 4.4.
    if (!target) no_target_texts(left, right, top);
    // 4.5.
    if (seen && scene_hud_blink() == 1) g2d_fill_rect(seen_x - s, seen_y - s, seen_x + s, seen_y + s, seen_argb, false);
    // 4.6.
    zoom_label(left, bottom, 26 - map_zoom_exp(*c));
}

// Maps the planet's tile grid, counted from its north-west corner, to pixels around the craft.
// Nothing is drawn unless a planet is current and the surface of the craft's region is loaded.
void hud_surface_map_tiles(int left, int right, int top, int bottom, const obj_transform&) {
    using namespace region_map_detail;
    const dynamic* craft = dynamics_player_craft();
    const craft_record* c = craft_record_of(const_cast<dynamic*>(craft));
    const ded2Planet* planet = ded2CurrentPlanet;
    if (!c || !planet || !planet_surface_loaded(region_from_handle(c->region))) return;
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double k = 640.0 / std::ldexp(1.0, std::clamp(map_zoom_exp(*c), 0, 62));
    const double half = double(planet->size) * tile_units / 2.0;
    // The craft's place measured from the grid's corner, east and south. On a planet 10 tiles wide
    // half is 1,024,000; a craft 204,800 north of the middle gets a = 1,024,000 and b = 819,200,
    // so the corner of tile (5, 4) falls on the map's centre.
    const double a = half + craft->position.y, b = half - craft->position.x;
    const int side = int(std::trunc(k * tile_units));
    for (const ded2MZone* z = planet->mzones; z; z = z->next) {
        const int x1 = cx + int(std::trunc(k * (z->tileX * tile_units - a)));
        const int y1 = cy + int(std::trunc(k * (z->tileZ * tile_units - b)));
        const int x2 = x1 + side, y2 = y1 + side;
        // Skips tiles wholly outside the map; those that overlap an edge are kept.
        if (x2 < left || x1 > right || y2 < top || y1 > bottom) continue;
        g2d_box_pal(x1, y1, x2, y2, 14, true);
        // The sites of the tile, each the rectangle its scene covers.
        for (const ded2Site* site = z->sites; site; site = site->next) {
            // The extent comes from the scene, so a site without one has no rectangle to draw.
            if (!site->scene) continue;
            int sx1 = cx + int(std::trunc(k * (site->x + site->scene->x1 - a)));
            int sy1 = cy + int(std::trunc(k * (site->z + site->scene->z1 - b)));
            int sx2 = cx + int(std::trunc(k * (site->x + site->scene->x2 - a)));
            int sy2 = cy + int(std::trunc(k * (site->z + site->scene->z2 - b)));
            // Small sites are widened to two pixels, otherwise truncation could shrink them to a
            // point at far zoom.
            if (sx2 - sx1 < 2) sx2 = sx1 + 2;
            if (sy2 - sy1 < 2) sy2 = sy1 + 2;
            g2d_box_pal(sx1, sy1, sx2, sy2, scene_blink_phase() == 0 ? 15 : 0, true);
        }
    }
}

void hud_surface_map_contacts(int left, int right, int top, int bottom, const obj_transform& camera) {
    using namespace region_map_detail;
    dynamic* craft = dynamics_player_craft();
    craft_record* c = craft_record_of(craft);
    if (!c) return;
    // 1.
    const bool mouse = mouse_in(left, right, top, bottom);
    radar_build_contacts(hud_view_region());
    {
        std::vector<const void*> listed;
        for (int i = 0; i < contact_count; ++i) listed.push_back(contact_buffer[i].object);
        // Hands over the objects of the list just brought up to date, before the loop reads or
        // sets any detection mark.
        object_detected_keep(listed.data(), int(listed.size()));
    }
    // Must be the same scale as in `hud_surface_map_tiles`, or contacts would drift away from the
    // tiles and sites they stand on.
    const double k = 640.0 / std::ldexp(1.0, std::clamp(map_zoom_exp(*c), 0, 62));
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const int radius = cx - left;
    // 2.
    const int mode = sensor_setting(*c);
    const uint32_t hud = uint32_t(hud_color());
    vec3d sweep;
    int ring = 0;
    // Setting 1 reveals with the turning line, 2 and 3 with the ring. With another setting neither
    // exists, and contacts show only through marks or detection levels they already have.
    if (mode == 1) {
        sweep = hud_sweep_direction(radar_sweep_ms);
        g2d_line_pal(cx, cy, cx + int(std::trunc((radius + 2) * sweep.x)), cy - int(std::trunc((radius + 2) * sweep.y)),
                     int(hud), true);
    } else if (mode == 2 || mode == 3) {
        ring = hud_ring_radius(radius, radar_sweep_ms);
        if (ring) g2d_circle(cx, cy, ring, int(hud), 255);
    }
    // 3.-4.
    const object_core* target = static_cast<const object_core*>(head_resolve(c->craft_target));
    const int s = dot_half();
    bool seen = false;
    int seen_x = 0, seen_y = 0;
    uint32_t seen_argb = 0;
    for (int i = 0; i < contact_count; ++i) {
        contact_entry& e = contact_buffer[i];
        if (!e.object || e.object == craft) continue;
        const uint32_t flags = e.object->class_flags();
        const bool is_target = e.object == target;
        // Ground targets are listed in radar target mode 1 only; the HUD target passes whatever
        // its class.
        if (!(flags & class_navigation) && !((flags & class_ground_target) && radar_target_mode(*c) == 1) && !is_target)
            continue;
        const vec3d v = vec3d_sub(contact_cached_position(e), craft->position);
        int x = 0, y = 0;
        surface_offset(v, k, x, y);
        if (is_target) target_readouts(camera, *craft, e.object, e.colour, left, right, top);
        const int px = cx + x, py = cy - y;
        if (!hud_map_inside(px, py, left, right, top, bottom)) continue;
        // The sweep and the ring are tested on the map, where they are drawn.
        if (mode == 1 && hud_sweep_reveals(vec3d(x, y, 0), sweep)) object_set_detected(e.object, 1);
        // Skipped for objects already marked, as the ring would only set the same mark again.
        if (ring && !object_detected(e.object) && hud_ring_reveals(x, y, ring)) object_set_detected(e.object, 1);
        int level = object_detected(e.object);
        dynamic* d = e.object->as_dynamic();
        // The stronger of the map's own mark and the object's detection level counts; objects that
        // are not dynamics have the mark alone.
        if (d) level = std::max(level, int(object_detection_level(*d)));
        // Undetected contacts stay hidden, except the target, which is drawn with level 0 passed
        // to the tint.
        if (level == 0 && !is_target) continue;
        int r = 0, g = 0, b = 0, a = 0;
        hud_tint_color(r, g, b, a, e.colour, level);
        const uint32_t argb = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        g2d_fill_rect(px - s, py - s, px + s, py + s, argb, false);
        if (d && object_tag_countdown_ms(*d) > 0) g2d_box_pal(px - s - 1, py - s - 1, px + s + 1, py + s + 1, 14, true);
        if (mouse) {
            e.screen_x = int16_t(px);
            e.screen_y = int16_t(py);
        }
        if (is_target) {
            seen = true;
            seen_x = px, seen_y = py, seen_argb = argb;
        }
    }
    // 5.
    if (!target) no_target_texts(left, right, top);
    if (seen && scene_hud_blink() == 1) {
        // The blink paints a larger square over the dot already drawn in the loop, so here the
        // target stays visible between blinks, unlike in space.
        const int big = scene_screen_width() >= 1024 ? 3 : 2;
        g2d_fill_rect(seen_x - big, seen_y - big, seen_x + big, seen_y + big, seen_argb, false);
    }
    // Counts down from the surface limit, so the widest view reads "x1" and each step closer
    // doubles the figure.
    zoom_label(left, bottom, map_zoom_surface_max - map_zoom_exp(*c));
}

// Makes a texture fully opaque by setting every alpha byte to 255. The first texel decides: when
// its alpha is already 255, nothing is written. A missing device, a texture number of 0 or below,
// or a failed lock ends the call early.
void texture_clear_alpha_mask(int texture) {
    if (!gfx || texture <= 0) return;
    int format = 0, pitch = 0;
    auto* bits = static_cast<uint8_t*>(gfx->lockTexture(texture, &format, &pitch));
    if (!bits) return;
    const int width = gfx->getTextureWidth(texture), height = gfx->getTextureHeight(texture);
    // Only the 32-bit formats carry an alpha byte in every texel.
    if ((format == 21 || format == 22) && width > 0 && height > 0 && pitch >= width * 4 && bits[3] != 255) {
        for (int y = 0; y < height; ++y) {
            // Rows are stepped by the pitch, which may be larger than width * 4; walking the
            // texels as one run would then hit the padding.
            uint8_t* row = bits + size_t(y) * size_t(pitch);
            for (int x = 0; x < width; ++x) row[size_t(x) * 4 + 3] = 255;
        }
    }
    // Reached for unsuitable formats and sizes too, so each successful lock is released.
    gfx->unlockTexture(texture, 0);
}
