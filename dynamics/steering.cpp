// The steering block and the steering stand-ins (see steering.h).
#include "dynamics/steering.h"

#include "dynamics/update_standins.h"

steering_scratch steer_block;

void steer(dynamic& object, float) { standin_record("steer", &object); }
void turn_towards(dynamic& object, int, const vec3d&, int axis, float, int) {
    standin_record(axis == 0 ? "turn_towards 0" : "turn_towards 1", &object);
}
void self_level(dynamic& object) { standin_record("self_level", &object); }
void terrain_follow(dynamic& object) { standin_record("terrain_follow", &object); }
