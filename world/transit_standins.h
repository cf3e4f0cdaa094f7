#pragma once
// Stand-ins for the player's transit and craft actions that the keys and the
// prompt answers call, until the transit issue lands (its operations replace
// these here). Each records its call through `standin_record` with its name
// and arguments ("transit_dock_confirm 1") and does nothing more.
#include "core/core.h"

struct dynamic;

// The craft leaves for a destination chosen on the map (the tug's arrival).
void transit_select_destination();
void transit_dock_confirm(bool yes);
void transit_dock_cancel(bool yes);
// Ejection: with `confirmed` false only asks whether it is possible
// (`transit_eject_possible`, true unless a test says otherwise).
bool transit_player_eject(bool confirmed);
extern bool transit_eject_possible;
void transit_recover_target();
void transit_return_to_space();
void transit_autopilot_to(const vec3d& point);
void transit_player_dock();
void transit_hyperspace_request();
void transit_jump_to_target();
// The craft's hyperjump (through `gate`, or none) to the region of that
// name (records "transit_jump NAME").
void transit_jump(dynamic* craft, dynamic* gate, const char* region_name);
// The player leaves the craft on foot in its region.
void player_exit_craft(int region_index, int how);
void player_station_service();
// Cargo items first..last move between the two objects.
void transfer_cargo(dynamic& from, dynamic& to, int first, int last);
