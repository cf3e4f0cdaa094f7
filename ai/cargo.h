#pragma once
// Cargo: the counts of the 462 item types an object holds, kept by owner (a
// crew record, the player's stores, a support craft's or vehicle's hold in
// the command state, a drone's record, an AI person's count table, or the
// object's own list of pairs), moved between owners through one shared
// work table.
#include <cstdint>

struct dynamic;

inline constexpr int cargo_item_types = 462;

// The shared work table of a cargo move, by item id. Every move clears it,
// fills it from one or more owners and writes it back; nothing may use it
// between the steps of one move.
extern int16_t cargo_scratch[cargo_item_types];
void cargo_scratch_clear();
// Zeroes entries first..last (last clamped to 461); nothing when first < 0
// or last < first.
void cargo_scratch_clear_range(int first, int last);

// Adds the object's cargo (or its owner record's) into the table: a
// player's drone its record's ten entries, the carrier the player's stores,
// support craft and vehicle n their holds, an AI person its count table,
// a crew member its crew record, any other object its pairs.
void cargo_to_scratch(dynamic& object);
// Replaces the object's cargo by the table, owner by owner as above; a
// drone's goes into its own pairs. The carrier's stores change through
// the stores' capacity check, which may keep part of a change.
void cargo_from_scratch(dynamic& object);

// An AI person keeps its items in a count table; its pairs are made from
// the table before it is saved and the table from the pairs after a load.
void count_cargo_types(dynamic& object);
void init_cargo(dynamic& object);
// A person class without a crew id.
bool is_npc_person(const dynamic& object);

// The player's support craft or vehicle drops its whole hold as a pod
// beside it (nothing when the hold is empty).
void jettison_cargo(dynamic& object);
// Loads this craft from `other`: the carrier and the AI's objects take
// everything (items first..last of the other are lost when both are not
// 0) and a pod they empty is removed; a support craft or vehicle loads unit
// by unit within its free hold space and reports on the radio.
void transfer_cargo(dynamic& object, dynamic* other, int first, int last);
