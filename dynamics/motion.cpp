// The motion stand-ins (see motion.h).
#include "dynamics/motion.h"

#include "dynamics/object.h"
#include "dynamics/steering.h"
#include "dynamics/update_standins.h"

void craft_motion_step(dynamic& object, int32_t) { standin_record("craft_motion_step", &object); }
void person_motion_step(dynamic& object, int32_t) { standin_record("person_motion_step", &object); }

void commit_motion(dynamic& object) {
    standin_record("commit_motion", &object);
    object.position = steer_block.position;
    object.transform.origin = steer_block.position;
}

void planet_proximity(dynamic& object) { standin_record("planet_proximity", &object); }
int gun_efficiency(const dynamic&) { return 100; }
int engine_efficiency(const dynamic&) { return 100; }
int towing_speed_percent(const dynamic&) { return 100; }
