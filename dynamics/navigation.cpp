// The navigation reference and the goal position (see navigation.h).
#include "dynamics/navigation.h"

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "world/world.h"

namespace {

// The same code as `life_vanished` in object.h: a target in this state is still steered at while
// it shares the object's region.
constexpr uint8_t life_vanishing = 0x7E;

// The model's height: its top bound less its bottom bound.
double model_height(object_core& o) {
    zrModel* m = o.get_model();
    if (!m) return 0;
    // The box starts inverted, so bounds that are never filled in fail the test below and give a
    // height of 0.
    zrVector low(1e20f, 1e20f, 1e20f), high(-1e20f, -1e20f, -1e20f);
    m->getBounds(&low, &high);
    return high.y > low.y ? double(high.y) - low.y : 0.0;
}

const region* region_at(int index) { return region_from_handle(region_handle(index)); }
// -1 stands for a handle that does not resolve.
int index_of(platform::handle32 r) {
    const region* at = region_from_handle(r);
    return at ? at->index : -1;
}
// A planet surface (a region below a body), as against the surface flag
// that `in_space` reads.
bool is_surface(const region* r) { return r && r->surface_kind != 0; }

object_core* location_object(const region_location* l) {
    return l ? static_cast<object_core*>(head_resolve(l->static_object)) : nullptr;
}
object_core* first_location_object(const region* r) {
    if (!r) return nullptr;
    std::span<region_location> locations = region_locations(*r);
    return locations.empty() ? nullptr : location_object(&locations[0]);
}
// The object at the location that leads down to a surface region.
object_core* entry_object(const region* surface) {
    return surface ? location_object(location_from_handle(surface->planet_location)) : nullptr;
}

// Lets a caller store and return a leg in one step; later calls reuse it without another route
// search while the handle resolves.
object_core* cache(dynamic& d, object_core* gate) {
    d.route_gate = head_handle(gate);
    return gate;
}

void stop_for_evacuation(dynamic& d) {
    order_stop(d);
    d.flags |= object_evacuate;
    d.goal_region = -1;
}

// The route leg towards region `to` (or its parent when `to` is a surface).
object_core* gate_towards(dynamic& d, int own, const region* to) {
    // A surface is reached through its parent region. For a surface 12 with parent 5, an object in
    // region 5 gets the entry object of 12, and one in region 3 gets the first gate of the route
    // from 3 to 5.
    if (is_surface(to)) {
        d.nav_region = region_handle(to->index);
        if (index_of(to->parent) == own) return cache(d, entry_object(to));
        return cache(d, route_first_gate(d, own, index_of(to->parent)));
    }
    return cache(d, to ? route_first_gate(d, own, to->index) : nullptr);
}

}  // namespace

// The goal region is tried before the target. This is no plain query: it can stop the object's
// order and rewrites `route_gate`, `nav_region` and `goal_region`.
object_core* nav_reference(dynamic& d) {
    const int own = index_of(d.region);
    if (d.goal_region == own) d.goal_region = -1;
    if (d.goal_region >= 0) {
        if (d.person_id >= 0) {
            stop_for_evacuation(d);
            return nullptr;
        }
        if (d.goal_region != nulspace_region_index) {
            // The cached gate wins over a search, so a changed `goal_region` has an effect here
            // only once `route_gate` no longer resolves.
            if (object_core* cached = static_cast<object_core*>(head_resolve(d.route_gate))) return cached;
            if (object_core* gate = gate_towards(d, own, region_at(d.goal_region))) return gate;
        }
    }
    if (d.is_person()) {
        if (object_core* cached = static_cast<object_core*>(head_resolve(d.route_gate))) return cached;
    }
    auto* target = static_cast<object_core*>(head_resolve(d.target));
    if (target) {
        const region* there = region_from_handle(target->region);
        // No route is sought to a target that is not in space: it must share the object's region.
        if (!target->in_space()) {
            if (target->region != d.region) return nullptr;
            if (target == first_location_object(region_from_handle(d.region))) d.route_gate = head_handle(target);
            return target;
        }
        if (target->region == d.region) {
            // No leg is needed within one region; a gate left here could be steered at later.
            d.route_gate = {};
            if (target->life == life_active || target->life == life_vanishing) return target;
            const dynamic* full = target->as_dynamic();
            const objdef* def = full ? full->definition() : nullptr;
            // Only a person may still approach a target in another life state, and only when its
            // class has wreck minutes.
            if (d.is_person() && def && def->wreck_minutes != 0) return target;
            return nullptr;
        }
        if (d.person_id >= 0) {
            stop_for_evacuation(d);
            return nullptr;
        }
        if (object_core* cached = static_cast<object_core*>(head_resolve(d.route_gate))) return cached;
        const region* here = region_from_handle(d.region);
        if (!is_surface(there)) {
            if (is_surface(here)) return nullptr;
            if (!d.in_space()) return cache(d, first_location_object(here));
            return cache(d, route_first_gate(d, own, there ? there->index : -1));
        }
        const objdef* def = d.definition();
        // Without class flag 0x08 an object may not head for a surface, so its order ends.
        if (!def || !(def->class_flags & 0x08)) {
            order_stop(d);
            d.goal_region = -1;
            return nullptr;
        }
        return gate_towards(d, own, there);
    }
    d.route_gate = {};
    return nullptr;
}

vec3d nav_goal_position(dynamic& d, bool raise) {
    object_core* ref = nav_reference(d);
    // Without a reference the object's own position becomes the goal.
    if (!ref) ref = &d;
    dynamic* full = ref->as_dynamic();
    if (!full) {
        if (const ti_tag* keyed = ti_tag_from_handle(ref->keyed_record)) return keyed->position;
        return ref->transform.origin;
    }
    if (full->is_person()) return vec3d_add(full->position, vec3d_scale(full->transform.axis(2), fp_eye_height(*full)));
    const objdef* def = full->definition();
    if (raise && def) {
        switch (def->class_type) {
        case 2: case 3: case 14: case 17: case 18: case 25: case 27: case 28: case 32: case 33: {
            vec3d p = full->position;
            // The height is measured along the model's y but added to the world's z: a model 50
            // high at z 100 gives 105.
            p.z += model_height(*full) * 0.1;
            return p;
        }
        default: break;
        }
    }
    return full->position;
}

// `script_id` reads the second only when the first is 0, so (0, 7) reads as 7.
void set_script_ids(dynamic& d, int16_t first, int16_t second) {
    d.script_id_main = first;
    d.script_id_alt = second;
}
