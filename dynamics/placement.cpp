// Putting objects down on a planet surface (see placement.h).
#include "dynamics/placement.h"

#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "dynamics/patrol.h"
#include "dynamics/standing.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {
constexpr double zone_tile = 204800.0;
constexpr double feet = 0.3048;
}  // namespace

// Lookup that finds no zone: it logs both names, with "" for a null one, and returns false without
// writing to the outputs. A caller such as place_in_mzone then leaves its object alone.
bool planet_find_mzone_none(const char* planet, const char* zone, int*, int*, double*) {
    log_printf("Cannot locate MZONE: %s or planet %s\n", zone ? zone : "", planet ? planet : "");
    return false;
}

// The zone grid is turned against the world axes: grid_y and y run down world x, while grid_x and
// x run up world y. With half_extent 409,600, grid (1, 2) and offset (100, 50), the result is
// (-50, -204,700).
vec3d mzone_point(int grid_x, int grid_y, double half_extent, double x, double y, double z) {
    return vec3d(half_extent - grid_y * zone_tile - y, grid_x * zone_tile - half_extent + x, z);
}

void place_on_ground(dynamic& o, double x, double y) {
    region* r = region_from_handle(o.region);
    if (!r || r->surface_kind == 0) return;
    // The lookup may be unset, and what it finds may not be a full object; both cases fall through
    // to bare ground.
    object_core* under = world_import.planet_object_at ? world_import.planet_object_at(r, x, y, 1.0, &o) : nullptr;
    dynamic* structure = under && under->is_full() ? static_cast<dynamic*>(under) : nullptr;
    if (!structure) under = nullptr;
    // The probe runs from `reach` above z 0 to `reach` below it, so over a structure it is
    // lengthened to twice the radius to span the model.
    const double reach = under ? 2.0 * under->radius : 1.0;
    double z = crash_surface_probe(r, vec3d(x, y, reach), vec3d(x, y, -reach), under) + o.model_bottom_offset();
    const bool floats = !under && z < 0;
    if (floats) z = 0;
    o.place_facing(vec3d(x, y, z), vec3d(1000, 0, 0));
    o.ground_bits = uint8_t(o.ground_bits | 1);
    if (floats) o.maneuver = 8;  // FLOATING
    else o.landed = 1;
    // Attached last, once the object already stands at its final position.
    if (structure) land_on(o, structure, false);
}

void place_in_mzone(dynamic& o, const region* surface, const char* zone, double x, double y, float altitude_feet,
                    int32_t heading) {
    if (dynamics_import.planet_surface_invalidate) dynamics_import.planet_surface_invalidate();
    int gx = 0, gy = 0;
    double half = 0;
    const char* planet = surface ? surface->name() : "";
    // Nothing in the object has changed yet, so a failed lookup leaves it where it was.
    if (!dynamics_import.planet_find_mzone || !dynamics_import.planet_find_mzone(planet, zone, &gx, &gy, &half)) return;
    const vec3d at = mzone_point(gx, gy, half, x, y, double(altitude_feet) * feet);
    int c = 0, s = 0;
    // Scales 65,536 a turn to the full 32-bit circle: heading 16,384 becomes 0x40000000, a quarter
    // turn. Unsigned wrap makes -16,384 and 49,152 the same heading.
    sincos_bam(c, s, uint32_t(heading) * 65536u);
    const vec3d ahead(double(c) / 1073741824.0, double(s) / 1073741824.0, 0);
    o.place_facing(at, vec3d_add(at, vec3d_scale(ahead, 1000.0f)));
    order_stop(o);
    o.target = {};
    o.goal = {};
    const objdef* def = o.definition();
    const bool flies = def && (def->class_flags & 0x08);
    const float cruise = def ? float(def->cruise_speed) : 0.0f;
    if (!flies) o.velocity = vec3d_scale(o.transform.axis(0), cruise);
    o.event_bits = uint8_t(o.event_bits | 0x01);
    if (altitude_feet == 0 || !flies) {
        o.landed = 1;
        o.ground_bits = uint8_t(o.ground_bits & ~1);
        o.ground_lift = 0;
        return;
    }
    o.velocity = vec3d_scale(o.transform.axis(0), cruise);
    order_sad(o, -1, 0);
    o.state = 8;  // TARGET SEARCH
    make_patrol_path(o);
    o.landed = 0;
    o.ground_bits = uint8_t(o.ground_bits & ~1);
    o.ground_lift = float(double(altitude_feet) * feet);
}
