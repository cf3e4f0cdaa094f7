#pragma once
// Visitors: the guests, prisoners and intruders that mission scripts bring
// aboard the carrier. Each occupies one crew slot of the player object; the
// lists remember which script id owns which slot, so that a script can
// remove its person again and the pairing survives a saved game.
#include <cstdint>
#include <string>

#include "core/core.h"

struct visitor_node {
    visitor_node* next = nullptr;
    int16_t script_id = 0;
    int16_t crew_slot = 0;  // the slot the player object gave
};

inline constexpr int visitor_guest = 0;
inline constexpr int visitor_prisoner = 1;
inline constexpr int visitor_intruder = 2;

// The three lists, newest first.
extern visitor_node* visitor_guests;
extern visitor_node* visitor_prisoners;
extern visitor_node* visitor_intruders;
// The list of a type (0-2), else null.
visitor_node* visitor_list(int type);

// Places a person of the type at a ship location under the script id: a
// guest whose non-empty name is already aboard (any case) is refused; an
// earlier person of the same script id is removed first. False when refused,
// when the kind's 40 slots are taken or the type is not 0-2.
bool visitor_add(int type, int script_id, int location, const char* name);
// Removes the first node whose script id matches or, failing that, whose
// crew slot matches, and releases that slot in the player object.
bool visitor_remove(int type, int script_id, int crew_slot);
// Frees the guest, prisoner and intruder lists, in that order.
void visitors_free_all();

// The save records: guests, prisoners, intruders; each an int16 count, then
// per node in list order the int16 script id and int16 crew slot.
void visitors_save(byte_writer& out);
// Reads the three records. A count of 0 leaves its list as it is; any other
// replaces the list, in file order. A negative count or one that reaches past
// the bytes left is a fault: "" or the fault, and then no list has changed.
std::string visitors_load(byte_reader& in);

// Releases the crew slot of a removed visitor; the crew-slot operations of
// the player object (release_guest, vacate_officer, vacate_officer_b) fill
// it. While null, the slot's person is vacated.
extern void (*visitor_release_slot)(int type, int crew_slot);
