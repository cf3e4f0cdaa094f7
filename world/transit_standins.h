#pragma once
// Stand-ins for the player's transit and craft actions that the keys and the
// prompt answers call, until the transit issue lands (its operations replace
// these here). Each records its call through `standin_record` with its name
// and arguments ("transit_dock_confirm 1") and does nothing more.
#include "core/core.h"
#include "world/transit.h"
#include "world/transitions.h"

struct dynamic;

// Returns the player to the craft of the player craft's own slot and its
// cockpit view (by the craft's kind, through `restart_import.set_view_mode`).
void team_craft_recall();
// The view follows the player into another craft, leaving `previous`
// (records "set_player_view_mode MODE" with the craft left).
void set_player_view_mode(dynamic* previous, int view_mode);
