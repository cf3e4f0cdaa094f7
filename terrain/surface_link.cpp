/*
 * Ties the game's regions to the terrain engine: it starts and stops the engine, loads a region's
 * planet, moves the engine's camera and answers questions about ground height, objects and local
 * time. The game measures from the planet's middle and the engine from a corner, so engine x is
 * half + y, engine z is half - x, and height is the game's z. planet_link remembers the last
 * camera and window, so that unchanged ones cost no work. Heights come from the cells around the
 * engine's camera, so a planet must be loaded and the camera placed before they are asked for.
 */
#include "terrain/surface_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"
#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/cells.h"
#include "terrain/ded2/craters.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/near_grid.h"
#include "terrain/ded2/window.h"
#include "terrain/surface_objects.h"
#include "world/world.h"

planet_link_state planet_link;
double planet_half_extent = 0;
bool planet_ground_found = false;
bool planet_ground_fine = false;
vec3d planet_ground_normal{0, 0, 1};
// Lets planet_terrain_start run the engine on a renderer that is not Direct3D.
bool planet_terrain_on_console = false;

namespace {

// 128 coarse cells of 800 units, half the 256-cell window.
constexpr double planet_window_reach = 102400.0;
constexpr int32_t planet_destroyed_flag = 0x20;

bool planet_loaded() { return ded2Engine.planetLoaded && ded2CurrentPlanet; }

// Refreshes the shared half extent from the current planet, so a value left by an earlier planet
// is not used; 0 without one.
double planet_recompute_half() {
    planet_half_extent = ded2CurrentPlanet ? planet_half(*ded2CurrentPlanet) : 0.0;
    return planet_half_extent;
}

// A null name matches nothing, not even another null.
bool planet_same_name(const char* a, const char* b) { return a && b && platform::equal_nocase(a, b); }

bool planet_region_is_loaded(const region* r) {
    return r && planet_loaded() && planet_same_name(ded2CurrentPlanet->name, r->name());
}

// A coarse window cell `offset` cells from the camera's, kept inside the
// window: a neighbour past its edge reads the edge cell, never the far side.
float planet_coarse_height(int32_t offsetX, int32_t offsetZ) {
    // The 256-cell window wraps, so an offset of 128 would land on the same cell as -128, at the
    // opposite edge.
    offsetX = std::clamp(offsetX, -128, 127);
    offsetZ = std::clamp(offsetZ, -128, 127);
    return ded2Cells[ded2WrapWindow(ded2Camera.cellX + offsetX)][ded2WrapWindow(ded2Camera.cellZ + offsetZ)].height;
}

// The fine-grid indices of an engine point; false off the ±102,400 window.
struct planet_grid_point {
    double fx, fz;  // coarse cells from the tile's corner
    int32_t i, j;   // near-grid column and row of the fine cell
    // Fractions within the fine cell; v grows with the row j, against engine z.
    double u, v;
};

bool planet_grid_locate(double x, double z, planet_grid_point& p) {
    const double dx = x - ded2Camera.worldX, dz = z - ded2Camera.worldZ;
    // Written as a negated range test so that a NaN coordinate is refused too.
    if (!(dx >= -planet_window_reach && dx <= planet_window_reach && dz >= -planet_window_reach &&
          dz <= planet_window_reach))
        return false;
    p.fx = (double(ded2Camera.offsetX) + dx) / 800.0;
    p.fz = (double(ded2Camera.offsetZ) + dz) / 800.0;
    // A coarse cell holds 32 fine cells of 25 units. The camera's own cell starts at column 32,
    // and rows count down as z rises. A point 410 units into that cell on both axes has gx = gz =
    // 16.4, which gives i = 48, u = 0.4, j = 47 and v = 0.6.
    const double gx = (p.fx - ded2Camera.cellX) * 32.0, gz = (p.fz - ded2Camera.cellZ) * 32.0;
    p.i = int32_t(std::floor(gx)) + 32;
    p.j = 63 - int32_t(std::floor(gz));
    p.u = gx - std::floor(gx);
    p.v = 1.0 - (gz - std::floor(gz));
    return true;
}

bool planet_fine_covers(const planet_grid_point& p) {
    // The upper limit of 94 leaves room for the i + 1 and j + 1 neighbours that planet_grid_height
    // reads.
    return ded2NearGridReady && p.i >= 1 && p.i <= 94 && p.j >= 1 && p.j <= 94;
}

}  // namespace

// Safe to repeat: the engine is initialised once, while the two flags at the end are set on each
// call, so the next update places the camera again.
void planet_terrain_start() {
    if (!planet_link.terrain_started && gfx && (gfx->isD3D() || planet_terrain_on_console)) {
        ded2Init();
        planet_link.terrain_started = true;
        // Forgets the old window, so the first camera placement counts as a move to a new one.
        std::fill(planet_link.last_window, planet_link.last_window + 4, -1);
        log_printf("Terrain engine started\n");
    }
    planet_link.place_from_engine_table = true;
    planet_link.camera_dirty = true;
}

void planet_terrain_stop() {
    // An engine that runs without the link having started it is released as well.
    if (!planet_link.terrain_started && !ded2Running()) return;
    ded2Release();
    planet_surface_texts_reset();
    planet_link.terrain_started = false;
    log_printf("Terrain engine released\n");
}

// Does nothing unless the link had started the engine, so a restart never turns terrain on by
// itself.
void planet_terrain_restart() {
    if (!planet_link.terrain_started) return;
    planet_surface_invalidate();
    planet_terrain_stop();
    planet_terrain_start();
}

bool planet_terrain_running() { return planet_link.terrain_started && ded2Running(); }

// Makes the next planet_surface_update send the camera to the engine even if it has not moved.
void planet_surface_invalidate() {
    planet_link.place_from_engine_table = true;
    planet_link.camera_dirty = true;
}

// Looks a zone up by name, ignoring case, in the planet's linked list. The outputs are written
// only on success. The half extent is size x 102,400, so a planet of size 2 gives 204,800.
bool planet_find_mzone(const char* planet, const char* zone, int* grid_x, int* grid_y, double* half_extent) {
    const char* planet_text = planet ? planet : "";
    const char* zone_text = zone ? zone : "";
    const ded2Planet* p = ded2FindPlanet(planet_text);
    if (!p) {
        log_printf("Cannot locate MZONE: %s or planet %s\n", zone_text, planet_text);
        return false;
    }
    for (const ded2MZone* z = p->mzones; z; z = z->next) {
        if (strcasecmp(z->name, zone_text) != 0) continue;
        *grid_x = z->tileX;
        *grid_y = z->tileZ;
        *half_extent = p->size * 800.0 * 256.0 * 0.5;
        return true;
    }
    log_printf("Cannot locate MZONE: %s on planet %s\n", zone_text, planet_text);
    return false;
}

// 0 means there is no region or no location record, and callers take it as "no clock". A record
// without a positive length counts as 1,440 minutes, so a nonzero result can be divided by.
int32_t planet_day_length(const region* r) {
    const region_location* location = r ? location_from_handle(r->planet_location) : nullptr;
    if (!location) return 0;
    return location->planet_value > 0 ? location->planet_value : 1440;
}

void planet_terrain_clock(const region* r, uint32_t world_minutes, bool night_sight) {
    const int32_t day = planet_day_length(r);
    if (day <= 0 || !planet_region_is_loaded(r)) return;
    // Night sight holds the engine at minute 0. Otherwise the clock wraps at the day's length:
    // minute 1,500 of a 1,440-minute day, with no offset, is minute 60.
    ded2SetTimeOfDay(night_sight ? 0 : int32_t((world_minutes + uint32_t(planet_day_offset)) % uint32_t(day)));
}

// Brings the engine in step with the region and the view: start, load, damage, camera, then
// ground. Returns 0 when there is no region, the engine did not start or the planet did not load;
// otherwise 1, with view.raised telling whether the view was shifted.
int planet_surface_update(const region* r, const obj_transform& orientation, bool keep_on_ground, bool place_objects,
                          planet_view& view) {
    view.raised = false;
    if (!r) return 0;
    if (!planet_link.terrain_started) {
        planet_terrain_start();
        planet_link.camera_dirty = true;
    }
    if (!planet_link.terrain_started) return 0;
    if (!planet_region_is_loaded(r)) {
        ded2LoadPlanet(r->name(), ded2DetailFlag);
        const uint32_t minutes = uint32_t(dynamics_game_clock().minute_counter) + uint32_t(planet_day_offset);
        const int32_t day = planet_day_length(r);
        if (day > 0) ded2SetTimeOfDay(int32_t(minutes % uint32_t(day)));
        // A newly loaded planet needs its whole window rebuilt and its camera sent again, even at
        // the same coordinates.
        ded2Engine.rebuildAll = 1;
        planet_link.camera_dirty = true;
    }
    if (!planet_loaded()) return 0;
    if ((r->flags & planet_destroyed_flag) && !ded2CurrentPlanet->destroyed) {
        ded2SetPlanetDestroyed(platform::lower_ascii(r->name()).c_str());
    }
    // The region's craters are handed over only while the engine's planet has none, so they are
    // not added twice. The walk ends at the first handle whose block is too small for a crater
    // record.
    if (!ded2CurrentPlanet->craters && r->craters) {
        for (platform::handle32 h = r->craters; block_bytes(h).size() >= sizeof(surface_crater);) {
            const auto* c = reinterpret_cast<const surface_crater*>(block_bytes(h).data());
            ded2AddCrater(ded2CurrentPlanet->name, c->x, c->z, int32_t(c->radius));
            h = c->next;
        }
    }
    const double half = planet_recompute_half();
    // The eye's offset counts only while it stays near the ground's scale.
    vec3d eye{};
    // A short offset is used as it stands. A longer one is turned by the orientation and used if
    // its z is below 25,600; failing that, the eye stays at the focus.
    if (vec3d_length(view.eye_offset) < 25600.0) {
        eye = view.eye_offset;
    } else {
        const vec3d turned = obj_transform_rotate(view.eye_offset, orientation);
        if (turned.z < 25600.0) eye = turned;
    }
    // Game to engine axes: with half = 102,400, no eye offset and the focus at (1000, 2000, 50),
    // the camera is (104400, 50, 101400).
    const double camera[3] = {half + view.focus.y - eye.y, view.focus.z - eye.z, half - view.focus.x + eye.x};
    if (planet_link.camera_dirty || !std::equal(camera, camera + 3, planet_link.last_camera)) {
        std::copy(camera, camera + 3, planet_link.last_camera);
        planet_link.camera_dirty = false;
        ded2SetCamera(camera[0], camera[1], camera[2]);
        // These four numbers change only when the camera crosses into other cells, so objects are
        // not placed again for each small move.
        const int32_t window[4] = {ded2WindowX, ded2WindowZ, ded2Camera.globalCellX, ded2Camera.globalCellZ};
        if (!std::equal(window, window + 4, planet_link.last_window)) {
            // The scene objects around the camera stand as objects of the
            // region (the table the window build collected is taken first).
            if (place_objects && !(r->flags & planet_destroyed_flag)) {
                planet_link.place_from_engine_table = true;
                planet_place_objects(region_from_handle(region_handle(r->index)), camera[0], camera[2]);
            }
            std::copy(window, window + 4, planet_link.last_window);
        }
    }
    // Keep the eye above the ground (on it, with keep-on-ground).
    const double rise = double(ded2GroundHeight(ded2Camera.offsetX, ded2Camera.offsetZ)) + 0.5 - camera[1];
    // rise is the ground plus 0.5 less the camera's height. With ground at 120 and the camera at
    // 118, focus and origin both go up by 2.5, which keeps their distance. A negative rise lowers
    // the view only with keep_on_ground.
    if (rise > 0 || (keep_on_ground && rise != 0)) {
        view.focus.z += rise;
        view.origin.z += rise;
        view.raised = true;
    }
    return 1;
}

// Centres the terrain on a position without a real view. The view is local, so a lift above the
// ground is dropped and the caller's position stays as it was.
void planet_surface_follow(const region* r, const vec3d& position) {
    planet_view view;
    view.focus = position;
    view.origin = position;
    if (planet_surface_update(r, obj_transform{}, false, true, view)) ded2UpdateTerrain(0);
}

bool planet_terrain_load(const region* r, uint32_t world_minutes) {
    if (!r) return false;
    planet_terrain_start();
    if (!planet_terrain_running()) return false;
    ded2LoadPlanet(platform::upper_ascii(r->name()).c_str(), ded2DetailFlag);
    // Loading is confirmed by comparing names, which ignores case, so the upper-case name passed
    // above still matches the region's.
    if (!planet_region_is_loaded(r)) return false;
    if (const int32_t day = planet_day_length(r); day > 0) ded2SetTimeOfDay(int32_t(world_minutes % uint32_t(day)));
    planet_surface_invalidate();
    return true;
}

bool planet_surface_loaded(const region* r) { return planet_region_is_loaded(r); }

// Height at an engine point, from the fine grid where it covers the point and else from the coarse
// window. Slopes are height changes per cell along engine x and z, so they must be divided by
// cell_size to be gradients. On a gas giant or outside the window found stays false, the result is
// 0 and cell_size is not written, so the caller must give it a value first.
float planet_grid_height(double x, double z, double* slope_x, double* cell_size, double* slope_z, bool* found,
                         bool* fine) {
    *found = *fine = false;
    *slope_x = *slope_z = 0;
    planet_grid_point p;
    if (ded2OnGasGiant() || !planet_grid_locate(x, z, p)) return 0.0f;
    if (planet_fine_covers(p)) {
        // The first index runs along x. The second runs against z, so h01 is the neighbour on the
        // low-z side and slope_z is taken from j + 1 to j.
        const double h00 = ded2NearCellHeight(p.i, p.j), h01 = ded2NearCellHeight(p.i, p.j + 1);
        const double h11 = ded2NearCellHeight(p.i + 1, p.j + 1), h10 = ded2NearCellHeight(p.i + 1, p.j);
        *cell_size = 25.0;
        *found = *fine = true;
        // The cell is cut from h01 to h10. With h00 = 10, h10 = 14, h01 = 12, u = 0.5 and v =
        // 0.25, the slopes are 4 and -2 and the height is 10 + 2 + 0.5 = 12.5.
        if (p.u + p.v <= 1.0) {
            *slope_x = h10 - h00;
            *slope_z = h00 - h01;
            return float(h00 + p.u * *slope_x - p.v * *slope_z);
        }
        *slope_x = h11 - h01;
        *slope_z = h10 - h11;
        return float(h11 + (p.u - 1.0) * *slope_x + (1.0 - p.v) * *slope_z);
    }
    const double cx = std::floor(p.fx), cz = std::floor(p.fz);
    // Offsets from the camera's cell, the form planet_coarse_height clamps and wraps.
    const int32_t ox = int32_t(cx) - ded2Camera.cellX, oz = int32_t(cz) - ded2Camera.cellZ;
    const double u = p.fx - cx, v = p.fz - cz;
    const double a = planet_coarse_height(ox, oz), b = planet_coarse_height(ox, oz + 1);
    const double c = planet_coarse_height(ox + 1, oz + 1), d = planet_coarse_height(ox + 1, oz);
    *cell_size = 800.0;
    *found = true;
    // Here v grows with z, so the cut from a to c runs the same way across the ground as in the
    // fine grid. With a = 100, d = 140, c = 160, u = 0.75 and v = 0.5, the height is 140 - 10 + 10
    // = 140.
    if (v <= u) {
        *slope_x = d - a;
        *slope_z = c - d;
        return float(d + (u - 1.0) * *slope_x + v * *slope_z);
    }
    *slope_x = c - b;
    *slope_z = b - a;
    return float(b + u * *slope_x + (v - 1.0) * *slope_z);
}

// Ground height at a game point. It also overwrites the shared found and fine flags and the
// normal, so read those before the next call. With no planet loaded it returns 0, found false and
// a normal pointing straight up; a result of 0 alone does not tell whether there is ground.
float planet_surface_height(double x, double y) {
    planet_ground_found = planet_ground_fine = false;
    planet_ground_normal = {0, 0, 1};
    if (!planet_loaded()) return 0.0f;
    const double half = planet_recompute_half();
    // cell starts at 1 because planet_grid_height may leave it unwritten; the length below is then
    // 1 and the normal points up.
    double slope_x = 0, slope_z = 0, cell = 1;
    const float h = planet_grid_height(half + y, half - x, &slope_x, &cell, &slope_z, &planet_ground_found,
                                       &planet_ground_fine);
    // Engine x is game y and engine z is game -x: the game's gradient is
    // (slope z, -slope x) per cell.
    const double length = std::sqrt(slope_z * slope_z + slope_x * slope_x + cell * cell);
    // With an 800 cell, slope_x = 600 and slope_z = 0, the length is 1,000 and the normal is (0,
    // -0.6, 0.8), leaning away from the rise.
    planet_ground_normal = {slope_z / length, -slope_x / length, cell / length};
    return h;
}

// Takes engine coordinates; planet_in_fine_grid_at takes game coordinates and converts them.
bool planet_in_fine_grid(double x, double z) {
    planet_grid_point p;
    return !ded2OnGasGiant() && planet_grid_locate(x, z, p) && planet_fine_covers(p);
}

bool planet_in_fine_grid_at(double x, double y) {
    if (!planet_loaded()) return false;
    const double half = planet_recompute_half();
    return planet_in_fine_grid(half + y, half - x);
}

// Finds the nearest object of the region, other than the player's craft, whose crash group is hit
// by a line along the object's own vertical through the point. Null when none is hit.
dynamic* planet_object_at(const region* r, vec3d point, float radius) {
    if (!r) return nullptr;
    const float h = planet_surface_height(point.x, point.y);
    // The point is put on the ground, except where the ground is below 0 and the point is not;
    // there it keeps its own height.
    if (h >= 0 || point.z < 0) point.z = h;
    const dynamic* own = dynamics_player_craft();
    dynamic* best = nullptr;
    double best_distance = 0;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (d == own) continue;
        const vec3d rel = vec3d_sub(point, d->position);
        const double distance = rel.x * rel.x + rel.y * rel.y + rel.z * rel.z;
        // Distances are compared squared, so a radius of 50 admits up to 2,500. A radius of 0 sets
        // no limit.
        if (radius != 0 && distance > double(radius) * double(radius)) continue;
        if (best && distance >= best_distance) continue;
        const vec3d local = obj_transform_unrotate(rel, d->transform);
        // The line reaches two object radii below and above the point. This test comes after the
        // distance checks, so it runs just for candidates that could become the new best.
        const double reach = 2.0 * double(d->radius);
        // Model axes: x = -local y, up = local z, z = local x.
        const vec3d from(-local.y, local.z - reach, local.x), to(-local.y, local.z + reach, local.x);
        float t = 0;
        if (!crash_group_ray_test(group_from_handle(d->group), t, from, to, !d->is_standing_structure(), 0.0f))
            continue;
        // Recorded only after a hit, so a nearer object that the line misses does not hide one
        // farther off.
        best = d;
        best_distance = distance;
    }
    return best;
}

// Three quarters of the planet's full width: 153,600 for size 1. Without a planet a fixed extent
// is returned.
float planet_map_extent() {
    if (!planet_loaded()) return 33554432.0f;
    return float(double(ded2CurrentPlanet->size) * 256.0 * 800.0 * 0.75);
}

// Truncation is toward zero, so 102,400 gives 102.
int32_t planet_camera_x_km() { return planet_loaded() ? int32_t(std::trunc(ded2Camera.worldX * 0.001)) : 0; }
int32_t planet_camera_z_km() { return planet_loaded() ? int32_t(std::trunc(ded2Camera.worldZ * 0.001)) : 0; }

// Minutes of a 1,440-minute day at a game point. The place along y shifts the time, from -720
// minutes at one edge to +720 at the other. False, with minutes untouched, when there is no day
// length, no planet or the point is off the map.
bool planet_local_time(const region* r, double x, double y, int32_t* minutes) {
    const int32_t day = planet_day_length(r);
    if (day == 0 || !planet_loaded()) return false;
    const float half = float(ded2CurrentPlanet->size) * 800.0f * 256.0f * 0.5f;
    if (std::fabs(x) > double(half) || std::fabs(y) > double(half)) return false;
    // The engine's time is scaled from the planet's day to 1,440 minutes. In a 2,880-minute day at
    // minute 720 that is 360; a point at y = half / 2 adds 360, giving 720, or 12:00. The sum can
    // be negative or exceed a day, hence the wrapping below.
    const int32_t m = int32_t(std::trunc(y * 1440.0 / (2.0 * double(half)))) + muldiv_sat(ded2Engine.timeOfDay, 1440, day);
    *minutes = ((m + 1440) % 1440 + 1440) % 1440;
    return true;
}

const char* planet_local_time_text(const region* r, char* out, size_t size, double x, double y, bool blink) {
    if (!out || size == 0) return out;
    out[0] = 0;
    int32_t minutes = 0;
    if (!r || !location_from_handle(r->planet_location)) {
        std::snprintf(out, size, "%s", msgtree_lookup("INFO_NO_PLANET"));
    } else if (!planet_local_time(r, x, y, &minutes)) {
        std::snprintf(out, size, "--- : --- %s", msgtree_lookup("INFO_LOCAL"));
    } else {
        std::snprintf(out, size, "%02d:%02d %s", minutes / 60, minutes % 60, msgtree_lookup("INFO_LOCAL"));
        // The time comes first in the text, so the first colon is the one between hours and
        // minutes. A space in its place keeps the width.
        if (blink)
            if (char* colon = std::strchr(out, ':')) *colon = ' ';
    }
    return out;
}

// Records a crater twice: in the region's own list, from which planet_surface_update can refill a
// planet without craters, and in the engine at once. Nothing happens unless this region's planet
// is the loaded one.
void planet_add_crater(region* r, const vec3d& point, float radius) {
    if (!planet_region_is_loaded(r)) return;
    const float half = float(ded2CurrentPlanet->size) * 256.0f * 800.0f * 0.5f;
    const platform::handle32 h = block_alloc(sizeof(surface_crater), "Zrpte2", 1080);
    auto bytes = block_bytes(h);
    // Without a full block the crater is dropped before either the list or the engine is changed.
    if (bytes.size() < sizeof(surface_crater)) return;
    auto* c = reinterpret_cast<surface_crater*>(bytes.data());
    c->x = double(half) + point.y;
    c->z = double(half) - point.x;
    // Kept in coarse cells: 2,000 units are stored as 2.5, and the engine gets the whole part, 2.
    c->radius = radius / 800.0f;
    // The new record points at the old head before it becomes the head, so the list stays whole
    // and runs newest first.
    c->next = r->craters;
    r->craters = h;
    ded2AddCrater(ded2CurrentPlanet->name, c->x, c->z, int32_t(c->radius));
}

// Fits a screen rectangle to a 256-texel map at about one texel per pixel, keeping the middle. A
// larger rectangle is cropped, a smaller one shows a smaller part of the map.
planet_map_window planet_hud_map_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    planet_map_window w{x1, y1, x2, y2, 0, 0, 255, 255};
    auto fit = [](int32_t& low, int32_t& high, float& t1, float& t2) {
        const double middle = (double(low) + double(high)) * 0.5;
        // From 100 to 200 the middle is 150, the edges stay and the texels run from 78 to 178.
        // From 0 to 400 the edges become 73 and 327 and the texels stay 0 to 255.
        if (middle - low > 127) low = int32_t(middle - 127);
        if (high - middle > 127) high = int32_t(middle + 127);
        if (middle - low < 127) t1 = float(128.0 - (middle - low));
        if (high - middle < 127) t2 = float(high - middle + 128.0);
    };
    fit(w.x1, w.x2, w.u1, w.u2);
    fit(w.y1, w.y2, w.v1, w.v2);
    return w;
}
