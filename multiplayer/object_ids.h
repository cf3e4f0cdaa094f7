#pragma once
// Multiplayer ids of networked objects. Every networked object carries a
// 16-bit id (`dynamic::mp_id`, 0 none); two tables of 16,384 entries map ids
// to objects and to the tick-clock time of the last request for an unknown
// id. The id space is cut into ranges, so each machine gives ids to its own
// objects without asking: the server's 1..8191, and 256 for each client slot
// from 8192 on.
#include <cstdint>

#include "platform/platform.h"

struct dynamic;
struct mp_client;

inline constexpr int mp_id_count = 16384;
inline constexpr int mp_server_id_end = 8192;
inline constexpr int mp_client_id_span = 256;
// The first request for any id goes out at once: stamps of a new range.
inline constexpr int32_t mp_stamp_new_range = -600000;
inline constexpr int32_t mp_stamp_new_life = -60000;
// An unknown id is asked for again only after this long.
inline constexpr int32_t mp_lookup_repeat_ms = 10000;

extern platform::handle32 mp_objects[mp_id_count];  // the object of each id; stale or null: none
extern int32_t mp_id_stamp[mp_id_count];            // last request per id; 0 while an object holds it
extern int32_t mp_last_id;                          // the id given out last

// True for an id that indexes the tables (0..16383). Ids from messages are
// int16 values and are checked before they index anything.
inline bool mp_id_valid(int id) { return id >= 0 && id < mp_id_count; }

// The object holding an id; null for none and for an id outside the tables.
dynamic* mp_object(int id);
// The next free id of the local range (the own record's on a client, record
// 0's on the server), searched from after the last one given out and then
// from the range's start; never 0. 0 when the range is full.
uint16_t mp_assign_id(dynamic* object);
// Releases the object's id everywhere: its table entry, the records' body and
// craft, and any entry that still names it under another id (logged).
void mp_clear_id(dynamic* object);
// The object of an id. Unknown: asks the owner for it (the server on a
// client, `from` on the server) at once, then at most once per 10 s. Null
// for unknown ids and ids outside the tables.
dynamic* mp_lookup_object(mp_client* from, int id);

// The creation request for an id (`mpm_send_create`), forced on channel 126.
void mp_send_create_request(mp_client& to, int id);

// Empty tables, stamps 0, last id 0 (tests, the start of a server run).
void mp_ids_reset();
