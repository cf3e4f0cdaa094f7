// The AI's shield command (see shield_setting.h).
#include "ai/shield_setting.h"

#include "dynamics/dynamics.h"
#include "world/world.h"

void ai_set_shields(craft_record& craft, int mode, int) {
    standin_record("set_shields", &craft);
    if (mode == 2 && craft.shield_max != 0) craft.shield_command = int16_t(craft.shield_max);
}
