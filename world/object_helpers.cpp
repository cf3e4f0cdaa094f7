// Small object operations of the world module: the velocity the sound
// library hears and the extrapolated position.
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "world/waypoints.h"

namespace {

bool moves(const object_core& o) { return (o.flags & (object_is_shot | object_is_dynamic)) != 0; }

}  // namespace

int object_core::sound_velocity(zrVector& out) const {
    out = moves(*this) ? zrVector(float(velocity.z), float(-velocity.x), float(velocity.y)) : zrVector();
    return 1;
}

vec3d object_core::extrapolated_position(int32_t time_ms) const {
    const float seconds = float(int64_t(time_ms) - dynamics_world_clock()) * 0.001f;
    if (seconds == 0) return position;
    return {position.x + velocity.x * seconds, position.y + velocity.y * seconds, position.z + velocity.z * seconds};
}

void dynamic::clear_owner_waypoints() {
    if (owner_slot >= 0 && owner_slot <= 48) waypoints_clear_set(owner_slot);
}

vec3d dynamic::render_position(int32_t time_ms) const {
    if (orbit_centre) return position;
    if (const dynamic* tug = dynamic_resolve(towed_by); tug && tug->has_tow_link()) return tow_point(*tug);
    return extrapolated_position(time_ms);
}

vec3d dynamic::frame_velocity(int32_t) const {
    // The velocity kept in the newest motion record. A locally mastered
    // object (or one in a transit) refreshes that record from its own
    // velocity whenever it is sampled at another time, so a refresh at the
    // frame's time gives its velocity. A mastered copy's refresh only turns
    // its orientation and its own velocity on: the record keeps the velocity
    // its master last sent. The single-player program keeps no records.
    if (multiplayer_program && (flags & object_remote) && !transit) return blends[0].velocity;
    return velocity;
}

vec3d object_core::position_at(int32_t time_ms) const {
    if (!moves(*this) || !multiplayer_program) return position;
    if (const dynamic* d = as_dynamic()) return d->render_position(time_ms);
    return extrapolated_position(time_ms);
}
