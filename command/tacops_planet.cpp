// The planet step of the tactical map's frame: the detail mode from the
// zoom, the terrain engine on the region's planet, then either the
// overview's layers or the zone view's terrain window and sites.
#include "command/tacops_planet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/tacops.h"
#include "core/core.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

int tacops_planet_map_stale = 1;
tacops_planet_loaders tacops_planet_load;

namespace {

constexpr double tile_units = 204800.0;
constexpr float zone_view_range = 204800.0f;
constexpr float overview_above = 819200.0f;
constexpr float local_view_at = 25600.0f;
constexpr double window_half = 102400.0;
constexpr uint32_t white_text = 0xFFFFFE;
constexpr uint32_t hour_line_argb = 0xFF0000FFu;

uint32_t base_argb(int index) {
    const palette_colour& c = base_palette[size_t(index & 0xFF)];
    return 0xFF000000u | uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4);
}

uint32_t grey_text(int v) { return uint32_t(v) | uint32_t(v) << 8 | uint32_t(v) << 16; }

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, -INT32_MAX, INT32_MAX)); }

bool contains(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

std::string scene_name_upper(const ded2Site* site) {
    return site && site->scene ? platform::upper_ascii(site->scene->name) : std::string();
}

void line(double x1, double y1, double x2, double y2, double z, uint32_t argb) {
    g2d_world_line(camera_frame, vec3d(x1, y1, z), vec3d(x2, y2, z), argb, true);
}

// A rectangle's four edges.
void box(double x1, double y1, double x2, double y2, double z, uint32_t argb) {
    line(x1, y1, x1, y2, z, argb);
    line(x1, y2, x2, y2, z, argb);
    line(x2, y2, x2, y1, z, argb);
    line(x2, y1, x1, y1, z, argb);
}

// What the planet step keeps between frames. A region whose name matches
// no planet leaves the engine on another one: the load it made is
// remembered (with what it gave) so that it is not repeated every frame.
// The zone, site and owner-region marks depend only on the planet's own
// definitions: worked out once per planet (and zone), not every frame.
struct planet_step_state {
    const region* tried = nullptr;  // null: no load to remember
    const ded2Planet* tried_planet = nullptr;
    std::string tried_name;
    int tried_loaded = 0;  // the engine's loaded flag after that load

    const ded2Planet* marked = nullptr;     // the planet the marks below are of
    std::vector<int> zone_colours;          // palette index, in zone order
    std::vector<std::string> owner_labels;  // " RACE/CASTE ", in region order
    const ded2MZone* site_zone = nullptr;   // the zone site_colours are of
    std::vector<int> site_colours;          // palette index by site number
};
planet_step_state step;

const char* planet_name_of(const ded2Planet* planet) { return planet ? planet->name : ""; }

bool load_was_tried(const region* r) {
    return step.tried && step.tried == r && step.tried_planet == ded2CurrentPlanet &&
           step.tried_loaded == ded2Engine.planetLoaded && step.tried_name == planet_name_of(ded2CurrentPlanet);
}

void remember_load(const region* r) {
    step.tried = r;
    step.tried_planet = ded2CurrentPlanet;
    step.tried_name = planet_name_of(ded2CurrentPlanet);
    step.tried_loaded = ded2Engine.planetLoaded;
}

void load_planet(const char* name) {
    if (tacops_planet_load.planet)
        tacops_planet_load.planet(name);
    else
        ded2LoadPlanet(name, 1);
}

// ---- the overview ----

void draw_planet_picture(double h, double z) {
    bitmap* picture = planet_texture_latest();
    if (!picture) return;
    bitmap_touch(picture);
    if (picture->tileCount <= 0) bitmap_split_tiles(picture, 256);
    const vec3d corners[5] = {{-h / 2, -h, z}, {-h / 2, h, z}, {h / 2, h, z}, {h / 2, -h, z}, {-h / 2, -h, z}};
    g2d_textured_quads quads;
    quads.frame = camera_frame;
    quads.picture = picture;
    quads.corners = corners;
    g2d_draw_textured_quads3d(quads);
}

// The climates run from the poles (map X = ±h/2) to the equator (X = 0),
// mirrored about it; boundary i lies between climates i - 1 and i.
void draw_climates(const ded2PlanetType& type, double h, double z) {
    const int count = std::clamp(int(type.climateCount), 0, ded2MaxClimates);
    const int32_t whole = tacops_clamp_int32(h);
    const auto boundary = [&](int i) {
        if (i <= 0 || i >= count) return 0;
        return (int(type.climates[i - 1].rangeHigh) + int(type.climates[i].rangeLow)) / 2;
    };
    const uint32_t colour = base_argb(11);
    for (int i = 1; i <= count; ++i) {
        const char* name = type.climates[i - 1].name;
        char text[sizeof type.climates[0].name + 1] = {};
        std::memcpy(text, name, sizeof type.climates[0].name);
        if (i == count) {
            tacops_draw_world_text(text, vec3d(0, -h, z), 5, 1, white_text, -1);
            continue;
        }
        const double x = std::trunc((h - muldiv_sat(whole, boundary(i), 256)) / 2);
        line(x, -h, x, h, z, colour);
        line(-x, -h, -x, h, z, colour);
        const double mid = (h - muldiv_sat(whole, (boundary(i - 1) + boundary(i)) / 2, 256)) / 2;
        tacops_draw_world_text(text, vec3d(mid, -h, z), 5, 1, white_text, -1);
        tacops_draw_world_text(text, vec3d(-mid, -h, z), 5, 1, white_text, -1);
    }
}

// An hour line every 60 minutes of the local day, the line of the
// planet's midnight where the time of day puts it.
void draw_hours(const region* r, const ded2Planet& planet, double h, double z) {
    int32_t day = planet_day_length(r);
    if (day <= 0) day = 1440;
    const int32_t whole = tacops_clamp_int32(h);
    const int32_t now = clamp32(int64_t(ded2GetTimeOfDay()) + planet.planetday / 2);
    int32_t t = muldiv_sat(now, 1440, day) % 1440;
    if (t < 0) t += 1440;
    static const int greys[8] = {80, 120, 160, 210, 255, 210, 160, 120};
    for (int m = 0; m < 1440; m += 60) {
        const double y = 2 * std::trunc(muldiv_sat((m - t + 1440) % 1440, whole, 1440) - h / 2);
        line(-h / 2, y, h / 2, y, z, hour_line_argb);
        char text[8];
        std::snprintf(text, sizeof text, "%02i", m / 60);
        tacops_draw_world_text(text, vec3d(-h / 2, y, z), 8, 1, grey_text(greys[m / 180]), -1);
    }
}

// An owner region's label: its race and caste codes.
std::string owner_label(const ded2Region& g) {
    char race[sizeof g.race + 1] = {}, caste[sizeof g.caste + 1] = {};
    std::memcpy(race, g.race, sizeof g.race);
    std::memcpy(caste, g.caste, sizeof g.caste);
    char text[32];
    std::snprintf(text, sizeof text, " %s/%s ", race_code(race_index_by_name(race)),
                  caste_code(caste_index_by_name(caste)));
    return text;
}

// One owner region a 64 ms, each growing from its middle in 8 steps, its
// label typing itself out a character every 128 ms.
void draw_owner_regions(const ded2Planet& planet, double h, double z, int a) {
    int k = 0;
    const uint32_t colour = base_argb(10);
    for (const ded2Region* g = planet.regions; g && k < a; g = g->next, ++k) {
        const auto across = [h](int32_t tile) { return clamp32(int64_t(std::trunc((h - tile * tile_units) / 2))); };
        const auto along = [h](int32_t tile) { return clamp32(int64_t(std::trunc(tile * tile_units - h))); };
        int32_t x1 = across(g->z1), x2 = across(g->z2), y1 = along(g->x1), y2 = along(g->x2);
        const int32_t cx = int32_t((int64_t(x1) + x2) / 2), cy = int32_t((int64_t(y1) + y2) / 2);
        const int grow = std::min(a - k, 8);
        x1 = clamp32(int64_t(cx) - muldiv_sat(clamp32(int64_t(cx) - x1), grow, 8));
        x2 = clamp32(int64_t(cx) + muldiv_sat(clamp32(int64_t(x2) - cx), grow, 8));
        y1 = clamp32(int64_t(cy) - muldiv_sat(clamp32(int64_t(cy) - y1), grow, 8));
        y2 = clamp32(int64_t(cy) + muldiv_sat(clamp32(int64_t(y2) - cy), grow, 8));
        box(x1, y1, x2, y2, z, colour);
        if (!(tacops_display_flags & tacops_flag_space)) continue;
        const std::string text = size_t(k) < step.owner_labels.size() ? step.owner_labels[size_t(k)] : owner_label(*g);
        tacops_draw_world_text(text.c_str(), vec3d(x2, y1, z), 0x102, 1, white_text, (a - k) / 2);
    }
}

struct zone_square {
    int32_t x1, x2, y1, y2, cx, cy;
};

zone_square zone_square_of(const ded2MZone& zone, double h) {
    zone_square s{};
    s.x2 = clamp32(int64_t(std::trunc(h - zone.tileZ * tile_units)));
    s.x1 = clamp32(int64_t(s.x2) - int64_t(tile_units));
    s.y1 = clamp32(int64_t(std::trunc(zone.tileX * tile_units - h)));
    s.y2 = clamp32(int64_t(s.y1) + int64_t(tile_units));
    s.cx = int32_t((int64_t(s.x1) + s.x2) / 2);
    s.cy = int32_t((int64_t(s.y1) + s.y2) / 2);
    return s;
}

// A zone with a base site is drawn in 11 (that site ends the scan), one
// with a mining or naval base in 4, any other in 14.
int zone_colour(const ded2MZone& zone) {
    int colour = 14;
    for (const ded2Site* s = zone.sites; s; s = s->next) {
        const std::string name = scene_name_upper(s);
        if (contains(name, "BASE_")) return 11;
        if (contains(name, "_MBASE") || contains(name, "_NBASE")) colour = 4;
    }
    return colour;
}

// The marks of the planet, made again when it is another one (or reloaded).
void mark_planet(const ded2Planet& planet) {
    if (step.marked == &planet) return;
    step.marked = &planet;
    step.zone_colours.clear();
    for (const ded2MZone* zone = planet.mzones; zone; zone = zone->next) step.zone_colours.push_back(zone_colour(*zone));
    step.owner_labels.clear();
    for (const ded2Region* g = planet.regions; g; g = g->next) step.owner_labels.push_back(owner_label(*g));
    step.site_zone = nullptr;
    step.site_colours.clear();
}

void draw_zones(const ded2Planet& planet, double h, double z) {
    int j = 0;
    for (const ded2MZone* zone = planet.mzones; zone; zone = zone->next, ++j) {
        const zone_square s = zone_square_of(*zone, h);
        int sx = 0, sy = 0;
        if (tacops_project(vec3d(s.cx / 2, s.cy, z), sx, sy)) tacops_add_label(sx, sy, j, 0, 3, s.cx, s.cy, 0);
    }
    if (tacops_anim_ms <= 4000) return;
    // The squares start after four seconds, one every 32 ms in groups of
    // 62, each shrinking onto its true size from 24 times it.
    const int b = (tacops_anim_ms - 4000) / 32;
    j = 0;
    for (const ded2MZone* zone = planet.mzones; zone; zone = zone->next, ++j) {
        const int order = j % 62;
        if (order > b) continue;
        const int k = std::min(b - order, 24);
        // The first step's edges lie at the int32 limits, far off the view.
        if (k == 0) continue;
        const zone_square s = zone_square_of(*zone, h);
        const int32_t x1 = int32_t((int64_t(s.cx) - muldiv_sat(clamp32(int64_t(s.cx) - s.x1), 24, k)) / 2);
        const int32_t x2 = int32_t((int64_t(s.cx) + muldiv_sat(clamp32(int64_t(s.x2) - s.cx), 24, k)) / 2);
        const int32_t y1 = clamp32(int64_t(s.cy) - muldiv_sat(clamp32(int64_t(s.cy) - s.y1), 24, k));
        const int32_t y2 = clamp32(int64_t(s.cy) + muldiv_sat(clamp32(int64_t(s.y2) - s.cy), 24, k));
        const int colour = size_t(j) < step.zone_colours.size() ? step.zone_colours[size_t(j)] : 14;
        box(x1, y1, x2, y2, z, base_argb(colour));
    }
}

void draw_overview(region* r, const ded2Planet& planet, double h, int a) {
    tacops_camera = vec3d(-0.15 * tacops_zoom, 0, 0);
    if (tacops_planet_map_stale || !planet_texture_latest()) {
        if (tacops_planet_load.picture)
            tacops_planet_load.picture(r);
        else
            planet_load_texture(r);
        if (program_log) {
            const char* second = r->index >= 0 && r->index < region_count ? connect_string(regions[r->index].names[1])
                                                                           : nullptr;
            log_printf("Tacops palette %s\n", second && *second ? second : r->name());
        }
        tacops_planet_map_stale = 0;
    }
    if (tacops_display_flags & 0x4) {
        tacops_camera.z = planet_surface_height(tacops_camera.x, tacops_camera.y);
        const double z = tacops_camera.z;
        draw_planet_picture(h, z);
        const ded2PlanetType* type = planet.type ? planet.type : ded2CurrentType;
        if (type) draw_climates(*type, h, z);
        draw_hours(r, planet, h, z);
    }
    mark_planet(planet);
    draw_owner_regions(planet, h, tacops_camera.z, a);
    draw_zones(planet, h, tacops_camera.z);
}

// ---- the zone and local views ----

// The engine's window texture as a one-tile picture the 3D quad can draw.
bitmap tile_map_tile, tile_map_bitmap;

void draw_window(double z) {
    tile_map_tile.texture = ded2TileMapTexture;
    tile_map_tile.name = "tacops tile map";
    tile_map_bitmap.texture = ded2TileMapTexture;
    tile_map_bitmap.name = "tacops tile map window";
    tile_map_bitmap.tileCount = 1;
    tile_map_bitmap.tileColumns = tile_map_bitmap.tileRows = 1;
    tile_map_bitmap.tiles.assign(1, &tile_map_tile);
    const double fx = tacops_camera.x, fy = tacops_camera.y;
    const vec3d corners[4] = {{fx - window_half, fy - window_half, z},
                              {fx - window_half, fy + window_half, z},
                              {fx + window_half, fy + window_half, z},
                              {fx + window_half, fy - window_half, z}};
    g2d_textured_quads quads;
    quads.frame = camera_frame;
    quads.picture = &tile_map_bitmap;
    quads.corners = corners;
    g2d_draw_textured_quads3d(quads);
    const uint32_t frame_colour = base_argb(9);
    for (int i = 0; i < 4; ++i)
        g2d_world_line(camera_frame, corners[i], corners[(i + 1) % 4], frame_colour, true);
}

// The zone's sites every four seconds: each box (counted over the sites
// found) waits its turn of 32 ms, then shrinks onto its scene's extents
// through the palette's settling colours.
void draw_sites(ded2MZone* zone, double h) {
    const int c = (tacops_anim_ms % 4000) / 32;
    int n = 0;
    const int count = ded2MZoneSiteCount(zone);
    if (step.site_zone != zone) {
        step.site_zone = zone;
        step.site_colours.assign(size_t(std::max(count, 0)), 15);
        for (int j = 0; j < count; ++j) {
            const std::string name = scene_name_upper(ded2MZoneSite(zone, j));
            step.site_colours[size_t(j)] = contains(name, "SBASE") ? 11 : contains(name, "MBASE") ? 4 : 15;
        }
    }
    for (int j = 0; j < count; ++j) {
        const ded2Site* s = ded2MZoneSite(zone, j);
        if (!s) continue;
        const double a = h - s->z, b = s->x - h;
        double x1 = a, y1 = b, x2 = a, y2 = b;
        if (s->scene) {
            x1 += s->scene->x1;
            y1 += s->scene->z1;
            x2 += s->scene->x2;
            y2 += s->scene->z2;
        }
        const double px = (x1 + x2) / 2, py = (y1 + y2) / 2;
        int sx = 0, sy = 0;
        if (tacops_project(vec3d(px, py, tacops_camera.z), sx, sy))
            tacops_add_label(sx, sy, n, 0, 4, tacops_clamp_int32(px), tacops_clamp_int32(py), 0);
        int colour = size_t(j) < step.site_colours.size() ? step.site_colours[size_t(j)] : 15;
        if (!scene_hud_blink()) colour = 0;
        ++n;
        if (n > c) continue;
        if (c - n < 24) colour = c + 71 - n;
        const int k = std::min(c - n, 24);
        if (k == 0) continue;  // the first step's box lies far off the view
        const double bx1 = px - muldiv_sat(tacops_clamp_int32(px - x1), 24, k);
        const double bx2 = px + muldiv_sat(tacops_clamp_int32(x2 - px), 24, k);
        const double by1 = py - muldiv_sat(tacops_clamp_int32(py - y1), 24, k);
        const double by2 = py + muldiv_sat(tacops_clamp_int32(y2 - py), 24, k);
        const uint32_t argb = base_argb(colour);
        line(bx2, by1, bx2, by2, 0, argb);
        line(bx1, by1, bx1, by2, 0, argb);
        line(bx2, by2, bx1, by2, 0, argb);
        line(bx2, by1, bx1, by1, 0, argb);
    }
}

void draw_zone_view(region* r, double h) {
    tacops_planet_map_stale = 1;
    if (in_game) {
        // The terrain follows the map's camera; the map's eye stays above
        // the ground as the scene's does.
        planet_view view;
        view.focus = camera_anchor;
        view.eye_offset = camera_eye_offset;
        view.origin = render_origin;
        if (planet_surface_update(r, camera_frame, true, tacops_detail >= 3, view) && view.raised) {
            camera_anchor = view.focus;
            render_origin = view.origin;
            camera_frame.origin = obj_transform_rotate(
                vec3d_add(vec3d_sub(camera_eye_offset, camera_anchor), render_origin), camera_frame);
        }
    }
    if (ded2TileMapTexture) {
        tacops_camera.z = planet_surface_height(tacops_camera.x, tacops_camera.y);
        if (tacops_mzone) {
            tacops_mzone_origin_y = tacops_clamp_int32(std::trunc(tacops_mzone->tileX * tile_units - h));
            tacops_mzone_origin_x = tacops_clamp_int32(std::trunc(h - tacops_mzone->tileZ * tile_units));
            tacops_mzone_focused = true;
        }
        draw_window(tacops_camera.z);
    }
    if (tacops_mzone) {
        if (ded2CurrentPlanet) mark_planet(*ded2CurrentPlanet);
        draw_sites(tacops_mzone, h);
    }
}

}  // namespace

void tacops_planet_reset() { step = {}; }

void tacops_draw_planet_layers() {
    region* r = tacops_region;
    if (!r) return;
    // 1. On a planet the zoom alone decides the detail.
    tacops_detail = 1;
    if (tacops_zoom <= overview_above) {
        tacops_detail_finer();
        if (tacops_zoom <= local_view_at) tacops_detail_finer();
    }
    if (tacops_detail == 2) tacops_zoom = zone_view_range;
    // 2. The planet, loaded only when the engine does not hold the region's
    // (by its whole name, without regard to case) and this very load has
    // not been made already: a name no planet has gives another planet.
    if (planet_surface_loaded(r)) {
        step.tried = nullptr;
    } else if (!load_was_tried(r)) {
        const char* name = r->name();
        load_planet(name ? name : "");
        tacops_set_time_of_day(r);
        ded2Engine.rebuildAll = 1;
        planet_surface_invalidate();
        remember_load(r);
        step.marked = nullptr;
    }
    // 3. On a planet of fewer than six tiles three quarters of the side
    // lie within the zone view's range: the overview then keeps a zoom just
    // above it, or its own clamp would end it in the next frame.
    float extent = planet_map_extent();
    if (tacops_detail == 1 && extent <= overview_above) extent = std::nextafter(overview_above, 2 * overview_above);
    if (tacops_zoom > extent) tacops_zoom = extent;
    // 4.
    const ded2Planet* planet = ded2CurrentPlanet;
    if (!planet) return;
    const double h = float(planet->size * 800.0 * 256.0 * 0.5);
    const int a = tacops_anim_ms / 64;
    // 5.
    if (tacops_detail == 1)
        draw_overview(r, *planet, h, a);
    else
        draw_zone_view(r, h);
}
