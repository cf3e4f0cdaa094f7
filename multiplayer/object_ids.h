#pragma once
// Network ids of objects: a stand-in until the multiplayer objects exist,
// handing out the ids of the local range in turn.
#include <cstdint>

struct dynamic;

// The local range of network ids.
inline constexpr int16_t mp_local_id_first = 1;
inline constexpr int16_t mp_local_id_last = 0x7fff;

// The next id of the local range (after the last it starts again at the
// first), logged as "mp_id %d assigned to %s".
uint16_t mp_assign_id(dynamic* object);
// Starts the range again (tests, a new session).
void mp_ids_reset();
