// Hyperspace anomalies (see anomaly.h).
#include "dynamics/anomaly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

constexpr const char* anomaly_stem = "Anomaly";
// A destination this big is a planet: the jump ends outside its atmosphere.
constexpr int32_t anomaly_planet_radius = 190001;
constexpr int32_t anomaly_planet_clearance = 150000;
constexpr int32_t anomaly_exit_radius_cap = 20000;
constexpr int anomaly_minimum_efficiency = 25;

void anomaly_trace(const char* what, platform::handle32 h) {
    if (!dynamics_import.mp_trace_text) return;
    char line[64];
    std::snprintf(line, sizeof line, "%s $%x\n", what, unsigned(h.raw));
    dynamics_import.mp_trace_text(line);
}

// A zero vector comes back as zero rather than dividing by zero; anomaly_set_points tests for that
// result.
vec3d anomaly_unit(const vec3d& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0) return {};
    return {v.x / length, v.y / length, v.z / length};
}

vec3d anomaly_along(const vec3d& start, const vec3d& direction, double distance) {
    return {start.x + direction.x * distance, start.y + direction.y * distance, start.z + direction.z * distance};
}

}  // namespace

// The size check keeps a handle to a smaller block from being read as an anomaly.
hyperspace_anomaly* anomaly_resolve(platform::handle32 h) {
    const auto bytes = block_bytes(h);
    if (bytes.size() < sizeof(hyperspace_anomaly)) return nullptr;
    return reinterpret_cast<hyperspace_anomaly*>(bytes.data());
}

// The new record takes the old list head as its next before the region's head is changed, so the
// rest of the chain stays reachable.
platform::handle32 Anomaly_create(region& r, int32_t duration) {
    const platform::handle32 h = block_alloc(sizeof(hyperspace_anomaly), anomaly_stem, 111);
    hyperspace_anomaly* a = anomaly_resolve(h);
    a->next = r.anomalies;
    a->step = anomaly_slow_down;
    a->duration = duration;
    a->elapsed = 0;
    r.anomalies = h;
    if (dynamics_import.mp_trace_text) {
        char line[64];
        std::snprintf(line, sizeof line, "Anomaly_create = $%x\n", unsigned(h.raw));
        dynamics_import.mp_trace_text(line);
    }
    return h;
}

void anomaly_create(dynamic& object, int32_t duration) {
    region* r = region_from_handle(object.region);
    if (!r) return;
    object.transit = Anomaly_create(*r, duration);
}

// A rating of 5000 with efficiency 80 and tow speed 50 percent scales to 40, giving 5000 x 100 /
// 40 = 12500 ms. The floor of 25 limits the carry to four times the rating and keeps the divisor
// above zero.
int32_t anomaly_duration(int32_t hyperdrive_rating, int engine_efficiency, int towing_speed_percent) {
    const int scaled = std::max(anomaly_minimum_efficiency, engine_efficiency * towing_speed_percent / 100);
    return muldiv_sat(hyperdrive_rating, 100, scaled);
}

vec3d anomaly_entry_point(const vec3d& start, const vec3d& direction, const dynamic& object) {
    return anomaly_along(start, direction, 5.0 * object.radius);
}

// The object's target is preferred and its goal is the fallback. Both points are settled while the
// step is still 0, so later movement of the goal does not shift a jump under way.
void anomaly_set_points(hyperspace_anomaly& a, dynamic& object) {
    if (a.step != anomaly_slow_down) return;
    auto* goal = static_cast<object_core*>(head_resolve(object.target));
    if (!goal) goal = static_cast<object_core*>(head_resolve(object.goal));
    const vec3d start = object.position;
    vec3d goal_point = goal ? goal->position : start;
    if (const dynamic* full = goal ? goal->as_dynamic() : nullptr) {
        // Following a craft that jumps itself: meet it where it comes out.
        if (const hyperspace_anomaly* ahead = anomaly_resolve(full->transit); ahead && ahead->step > 0)
            goal_point = ahead->exit_point;
    }
    vec3d direction = anomaly_unit(vec3d_sub(goal_point, start));
    // Without a line to fly (no goal, or on it) the jump runs along the nose.
    if (direction.x == 0 && direction.y == 0 && direction.z == 0) {
        // The substitute goal point lies five radii ahead, which is also where the entry point
        // falls.
        direction = object.transform.axis(0);
        goal_point = anomaly_along(start, direction, 5.0 * object.radius);
    }
    a.entry_point = anomaly_entry_point(start, direction, object);
    const int32_t destination_radius = goal ? int32_t(goal->radius) : 0;
    if (destination_radius < anomaly_planet_radius) {
        // The exit lies five destination radii short of the goal, so a radius of 1000 gives 5000.
        // The cap holds this distance to 100000 for the largest destinations below planet size.
        const double back = 5.0 * std::min(destination_radius, anomaly_exit_radius_cap);
        const vec3d offset = random_point_in_shell(object.radius, 2.0 * object.radius, 20);
        a.exit_point = vec3d_add(anomaly_along(goal_point, direction, -back), offset);
    } else {
        // For a planet of radius 200000 the exit is 350000 from its centre, with no random offset.
        a.exit_point = anomaly_along(goal_point, direction, -(double(destination_radius) + anomaly_planet_clearance));
    }
}

// Works in two passes: the first advances the carry times, the second removes finished records. A
// record that reaches its duration here moves just to anomaly_exit and stays listed until its step
// becomes anomaly_done.
void Anomaly_update(region& r, int32_t tick_ms) {
    for (platform::handle32 h = r.anomalies; hyperspace_anomaly* a = anomaly_resolve(h); h = a->next) {
        anomaly_trace("Anomaly_update", h);
        if (a->step != anomaly_carry) continue;
        a->elapsed += tick_ms;
        if (a->elapsed >= a->duration) {
            a->elapsed = a->duration;
            a->step = anomaly_exit;
        }
    }
    // The link points at the handle that names the current record, so the head and later records
    // are unlinked alike. After a removal it stays put, because it already names the following
    // record.
    platform::handle32* link = &r.anomalies;
    while (hyperspace_anomaly* a = anomaly_resolve(*link)) {
        if (a->step != anomaly_done) {
            link = &a->next;
            continue;
        }
        // The handle is copied first, since the next line overwrites the place it was read from.
        platform::handle32 done = *link;
        *link = a->next;
        // Objects that still refer to the record are released before the block is freed, so none
        // in this list keeps a handle to freed memory.
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
            if (d->transit != done) continue;
            d->transit = {};
            const objdef* def = d->definition();
            // A countdown that is already running is kept; the recharge time is loaded just when
            // it stands at zero.
            if (d->jump_countdown_ms == 0) d->jump_countdown_ms = def ? def->jump_recharge_ms : 0;
            const char* when = dynamics_import.time_text ? dynamics_import.time_text() : "";
            log_printf("%s: %s leaving hyperspace\n", when, full_name(d));
        }
        anomaly_trace("Anomaly free", done);
        block_free(done);
    }
}
