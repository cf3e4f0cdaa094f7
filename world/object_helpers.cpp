// Small object operations of the world module: the velocity the sound
// library hears and the extrapolated position.
#include "core/core.h"
#include "dynamics/dynamics.h"

namespace {

bool moves(const object_core& o) { return (o.flags & (object_is_shot | object_is_dynamic)) != 0; }

}  // namespace

int object_core::sound_velocity(zrVector& out) const {
    out = moves(*this) ? zrVector(float(velocity.z), float(-velocity.x), float(velocity.y)) : zrVector();
    return 1;
}

vec3d object_core::position_at(int32_t time_ms) const {
    if (!moves(*this)) return position;
    const double seconds = double(int64_t(time_ms) - dynamics_world_clock()) / 1000.0;
    return {position.x + velocity.x * seconds, position.y + velocity.y * seconds, position.z + velocity.z * seconds};
}
