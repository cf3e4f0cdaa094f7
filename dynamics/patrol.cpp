// Patrol lists and random patrol paths.
#include "dynamics/patrol.h"

#include <algorithm>

#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

constexpr const char* patrol_module_stem = "Dyn_gen";

bool patrol_stop(const region_location& l) {
    if (!l.static_object) return false;
    switch (l.kind) {
    case 4: case 5: case 6: case 8: case 9: case 11:
        return true;
    default:
        return false;
    }
}

}  // namespace

void clear_path_points(dynamic& object) {
    block_free(object.path_points);
    object.path_point_count = 0;
    object.path_point_cursor = 0;
}

void clear_all_path_points(dynamic& object) {
    clear_path_points(object);
    block_free(object.patrol_objects);
    object.patrol_object_count = 0;
    object.patrol_object_cursor = 0;
}

void make_patrol_list(dynamic& object) {
    clear_all_path_points(object);
    const region* r = region_from_handle(object.region);
    if (!r) return;
    const auto locations = region_locations(*r);
    const int count = int(std::count_if(locations.begin(), locations.end(), patrol_stop));
    object.patrol_object_count = int16_t(count);
    if (count == 0) return;
    object.patrol_objects = block_alloc(size_t(count) * sizeof(platform::handle32), patrol_module_stem, 6432);
    auto* stops = reinterpret_cast<platform::handle32*>(block_bytes(object.patrol_objects).data());
    int n = 0;
    for (const region_location& l : locations)
        if (patrol_stop(l)) stops[n++] = l.static_object;
    for (int swap = 0; swap < 8; ++swap) {
        const int i = crt::rand() % count;
        const int j = crt::rand() % count;
        if (i != j) std::swap(stops[i], stops[j]);
    }
    object.patrol_object_cursor = 0;
}

vec3d make_patrol_path(dynamic& object) {
    const region* r = region_from_handle(object.region);
    if (!r || r->surface_kind == 0) return {0, 0, 0};
    auto bytes = block_bytes(object.path_points);
    if (!bytes.empty()) {
        const size_t cursor = size_t(std::max<int16_t>(object.path_point_cursor, 0));
        if ((cursor + 1) * sizeof(path_point) > bytes.size()) return {0, 0, 0};
        return reinterpret_cast<const path_point*>(bytes.data())[cursor].position;
    }
    const int count = crt::rand() % 6 + 5;
    object.path_points = block_alloc(size_t(count) * sizeof(path_point), patrol_module_stem, 6468);
    object.path_point_count = int16_t(count);
    object.path_point_cursor = 1;
    auto* points = reinterpret_cast<path_point*>(block_bytes(object.path_points).data());
    const objdef* def = object.definition();
    const double cruise = def ? def->cruise_speed : 0;
    const bool flies = def && (def->class_flags & 8) != 0;
    points[0] = path_point{object.position, -1, 0};
    for (int i = 1; i < count; ++i) {
        vec3d direction = object.transform.axis(0);
        if (i > 1) {
            // Drawn in this order: y first, each as rand() - rand().
            const int y1 = crt::rand();
            const int y2 = crt::rand();
            const int x1 = crt::rand();
            const int x2 = crt::rand();
            direction = vec3d_normalize(vec3d(x1 - x2, y1 - y2, 0));
        }
        double leg = double(crt::rand() % 10000 + 10000) * cruise / 500.0;
        if (flies) leg *= 4;
        leg = std::min(leg, 100000.0);
        const vec3d from = points[i - 1].position;
        points[i] = path_point{vec3d(from.x + direction.x * leg, from.y + direction.y * leg, from.z + direction.z * leg),
                               -1, 0};
    }
    return points[1].position;
}
