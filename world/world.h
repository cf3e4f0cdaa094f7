#pragma once
// The contract of world/: the region records and the region list file
// (connect.dat) with its reader and writer; the regions' object lists, trail
// markers and TI tags; object groups; forgetting an object; what the world
// needs of the subsystems above it; group files and region loading; the
// scenario string table, the mission file, script records, target ids,
// flags and conditions, the mission objectives and the HQ log; the craft records with their probe slots
// and stores, the waypoint sets and the visitors; the attack-wing tables and
// the script entry points the timed events call; the per-tick region
// update with the impact view, the per-frame ageing and the world tick's
// region steps; the script events of the object update (stand-ins); the
// save game with its stand-in records; the person's on-foot operations and
// the player's actions on foot (stand-ins); the transporter, team
// deployment and ejection. Other folders include this
// header only.
#include "world/region.h"
#include "world/planet_surface.h"
#include "world/connect.h"
#include "world/connect_writer.h"
#include "world/world_services.h"
#include "world/restart.h"
#include "world/craft_records.h"
#include "world/craft_stores.h"
#include "world/waypoints.h"
#include "world/visitors.h"
#include "world/group.h"
#include "world/group_file.h"
#include "world/region_load.h"
#include "world/script_strings.h"
#include "world/script_records.h"
#include "world/script_targets.h"
#include "world/script_builder.h"
#include "world/script_run.h"
#include "world/script_events.h"
#include "world/mission_file.h"
#include "world/mission_objectives.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region_records.h"
#include "world/wings.h"
#include "world/losses.h"
#include "world/craft_actions.h"
#include "world/cargo_debug.h"
#include "world/proximity.h"
#include "world/craft_energy.h"
#include "world/region_update.h"
#include "world/region_index.h"
#include "world/crash_pass.h"
#include "world/routes.h"
#include "world/script_event_standins.h"
#include "world/save_standins.h"
#include "world/save_game.h"
#include "world/transitions.h"
#include "world/transit_standins.h"
#include "world/player_exit.h"
#include "world/station_use.h"
#include "world/transporter.h"
#include "world/craft_docking.h"
#include "world/person_standins.h"
