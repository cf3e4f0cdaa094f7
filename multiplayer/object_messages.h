#pragma once
// The object messages of the sessions: a hit on an object another machine
// masters and the end of an object. Stand-ins until the sessions carry them:
// they send nothing. The message that carries a hit must be checked on
// receipt: only the master of the attacker may have sent it.
#include <cstdint>

struct dynamic;

void mp_send_damage(dynamic* object, int32_t amount, dynamic* attacker, bool bypass_shields, bool body_hit);
// reason 1 destroyed, 0 vanished.
void mp_object_destroyed(dynamic* object, dynamic* killer, int reason);
