// The surface probe: the height of what lies on a (usually vertical)
// segment, an object's model when one is given and met, else the ground.
#include <cmath>

#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/object.h"
#include "render/render.h"
#include "world/world.h"

namespace {

// The ground under the segment's start; 0 where the terrain cannot tell
// (space, or no terrain loaded).
float crash_ground_height(const region* r, const vec3d& at) {
    float h = 0;
    if (!r || !world_import.planet_surface_height || !world_import.planet_surface_height(r, at.x, at.y, &h)) return 0;
    return h;
}

}  // namespace

float crash_surface_probe(const region* r, const vec3d& from, const vec3d& to, const object_core* object) {
    crash_contact.probe_hit = 0;
    if (!object) return crash_ground_height(r, from);
    const vec3d m0 = crash_to_model(obj_transform_unrotate(vec3d_sub(from, object->position), object->transform));
    const vec3d m1 = crash_to_model(obj_transform_unrotate(vec3d_sub(to, object->position), object->transform));
    // The best fraction starts at the segment's length: any hit on it counts.
    float t = float(vec3d_length(vec3d_sub(to, from)));
    crash_contact.face = -1;
    if (!crash_group_ray_test(group_from_handle(object->group), t, m0, m1, false, 0) || crash_contact.face < 0)
        return crash_ground_height(r, from);
    const vec3d hit = vec3d_add(m0, vec3d_scale(vec3d_sub(m1, m0), t));
    crash_contact.point = vec3d_add(obj_transform_rotate(crash_to_world(hit), object->transform), object->position);
    crash_contact.surface_normal = crash_contact_world_normal(*object);
    crash_contact.probe_hit = 1;
    return float(crash_contact.point.z);
}

vec3d crash_contact_world_normal(const object_core& other) {
    const zrVector& n = crash_contact.normal;
    return vec3d_normalize(obj_transform_rotate(crash_to_world(vec3d(n.x, n.y, n.z)), other.transform));
}
