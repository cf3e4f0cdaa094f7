#pragma once
// Two per-frame evaluations of the player's command state: whether the player
// may command the fleet (with the reasons why not, each change announced and
// the fleet sent home when command is lost), and which of the carrier's craft
// have a crew and are ready.
#include <cstdint>

// 0 off, 1 on: the player commands his own side.
extern int32_t fleet_cc_state;
// The refusal texts of the last check, in order; the rest are null.
constexpr int fleet_cc_refusal_limit = 20;
extern const char* fleet_cc_refusals[fleet_cc_refusal_limit];
extern int fleet_cc_refusal_count;
// Set by the "fleetcmd" script action and by the restart: no prerequisite is tested.
extern uint8_t fleet_command_switch;

void fleet_cc_check();

// The crew counts by craft slot: 0 the carrier, 1-16 fighters, 17-32
// support craft, 33-48 ground vehicles.
constexpr int craft_availability_slots = 49;
extern int32_t craft_availability[craft_availability_slots];
void update_craft_availability();
bool fc_available_raw(int slot);  // slot 0-48
int32_t fc_available(int n);      // fighter n from 0
int32_t sc_available(int n);
int32_t oc_available(int n);
