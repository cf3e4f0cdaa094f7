#include "dynamics/ray_test.h"

bool crash_group_ray_test(object_group*, float&, const vec3d&, const vec3d&, bool, float) { return false; }
