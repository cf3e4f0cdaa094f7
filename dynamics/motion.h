#pragma once
// The motion step of an object and the efficiencies it moves by. Stand-ins
// until the motion issue (58) builds them here: the motion steps record
// their call and leave the working position where it is (the object does
// not move); the efficiencies are full (100 percent).
#include <cstdint>

struct dynamic;

void craft_motion_step(dynamic& object, int32_t dt);
void person_motion_step(dynamic& object, int32_t dt);
// Writes the working position back and rebuilds the transform from it.
void commit_motion(dynamic& object);
void planet_proximity(dynamic& object);
int gun_efficiency(const dynamic& object);
int engine_efficiency(const dynamic& object);
int towing_speed_percent(const dynamic& object);
