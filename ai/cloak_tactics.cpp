// Dropping the cloak to fire (see cloak_tactics.h).
#include "ai/cloak_tactics.h"

#include "dynamics/dynamics.h"

// Drops an engaging or engaged cloak only if bit 0x02 is already set, then clears that bit and
// sets both think timers to 30000; otherwise the call just sets the bit, leaving the drop to the
// next call.
void decloak_to_fire(dynamic& object) {
    if (!(object.cloak_tactics & 0x04)) return;
    const bool cloaking = object.cloak_state == cloak_engaging || object.cloak_state == cloak_on;
    if (object.cloak_tactics & 0x02) {
        if (!cloaking) return;
        cloak_disengage(object);
        object.cloak_tactics = uint8_t(object.cloak_tactics & ~0x02);
        object.think_countdown = 30000;
        object.think_period = 30000;
    } else if (cloaking) {
        object.cloak_tactics = uint8_t(object.cloak_tactics | 0x02);
    }
}
