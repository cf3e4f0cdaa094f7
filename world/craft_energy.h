#pragma once
// The energy economy of the player's side's manned craft, run once a world
// tick: the sensors work on the current target, the power store refills the
// energy pool, the pool is shared among the five rates (weapon charge,
// shield, the flight control's engine demands), the shield level moves
// towards its command and the guns charge. The carrier draws its energy,
// shields and gun charge from its components and power settings instead.
#include <cstdint>

struct craft_record;
struct dynamic;

// The per-tick update of a craft record; nothing unless it is manned (slot
// state 1 or 5).
void craft_update(craft_record& craft);

// The target's identification as `observer` works on it with `amount`:
// faster for a larger, nearer, friendly or blinking target. A cloaked target
// (unless `see_cloaked`), a concealed person or a docked object gains
// nothing. Crossing 0x7FFFFF identifies it fully (0x7FFFFFFF) and marks the
// radar contact list for rebuilding. While the program log is open every
// target counts as all but identified first (the debugging aid).
void identify_step(dynamic& target, const dynamic& observer, int32_t amount, bool see_cloaked);

// The condition (0..100) of component `index` of the craft's own component
// list in the command state: the carrier's 65, a fighter's FC record, a
// support craft's SC record, a ground vehicle's OC record; 0 without the
// command state or for an index the list does not have.
int craft_component(const craft_record& craft, int index);
