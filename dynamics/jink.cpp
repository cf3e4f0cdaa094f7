// Jinks and the intercept time.
#include "dynamics/jink.h"

#include <cmath>

#include "dynamics/imports.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"

void start_jink(dynamic& object) {
    if (!dynamics_import.jink_switch || !dynamics_import.jink_switch()) return;
    if (!object.is_full() || object.life != life_active || object.jink_code != 0) return;
    if (object.state == 14 || object.state == 15) return;
    const objdef* def = object.definition();
    if (!def || def->class_type != 22) return;
    object.break_timer_ms = crt::rand() % 1000 + 500;
    // The + 1 keeps the kind off 0, which the test above takes as no jink running.
    object.jink_code = uint8_t(crt::rand() % 10 + 1);
    if (log_level > 1) log_printf("%s performing jink\n", full_name(&object));
}

// Divides the distance by sqrt(speed^2 - target speed^2): distance 800, speed 500 and target speed
// 300 give 800 / 400 = 2 s, and the point is the target moved on by 2 s.
bool intercept_time(vec3d* point, double& time, const vec3d& target, const vec3d& target_velocity,
                    const vec3d& shooter, double speed) {
    const double v2 = target_velocity.x * target_velocity.x + target_velocity.y * target_velocity.y +
                      target_velocity.z * target_velocity.z;
    const double d = speed * speed - v2;
    // Keeps zero and negative values from the root and the division below; `time` and `*point` are
    // left unwritten.
    if (d <= 0) return false;
    const double dx = target.x - shooter.x, dy = target.y - shooter.y, dz = target.z - shooter.z;
    time = std::sqrt(dx * dx + dy * dy + dz * dz) / std::sqrt(d);
    if (point)
        *point = vec3d(target.x + target_velocity.x * time, target.y + target_velocity.y * time,
                       target.z + target_velocity.z * time);
    return true;
}
