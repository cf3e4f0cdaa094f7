#pragma once
// Object dynamics: what the neighbours of the object code may use.
//   object.h   the object record (`object_head`, `object_core`, `dynamic`)
//              with its element records, code texts, predicates and set-up
//              helpers
//   handles.h  the tables behind the records' 4-byte references
//   image.h    raw images of the record in the two programs' layouts
//   imports.h  the operations the subsystems above fill in at start-up
//   relations.h  the links of an object's relation list
//   model_tags.h the model tags of a class: counting, collecting in world axes
//   object_setup.h  the per-object hardpoint tables, the class caches of the
//              object definition, placement and random helpers
//   events.h   the minute and timed event queues and their save record
//   orders.h   the order operations and their links, the return to base,
//              default orders, the random cloak
//   navigation.h  the navigation reference and the goal position
//   patrol.h   patrol lists and random patrol paths
//   person_navigate.h  the navigation step of people on foot, the transporter
//   anomaly.h  hyperspace anomalies: the jump's record, its points and tick
//   jump_transit.h  the sequence that flies an object through its anomaly
//   jink.h     evasive jinks and the intercept time
//   names.h    names and info texts of objects, crew, probes, items, the game clock
//   cloak.h    the cloaking device
//   damage.h   hits on objects, destruction of statics, the damage cues and
//              what damage and destruction need of the command state and
//              the subsystems above
//   scoring.h  points, credits and medals for kills and captures
//   tow_checks.h  a suicidal crew and looping tow chains
//   fleet.h    fleet command checks and the craft availability table
//   fleet_join.h  a craft found in the world joins the player's fleet;
//              whether the player is aboard a craft
//   shuttle_craft.h  a shuttle's drone and ground vehicle set down and
//              taken aboard
//   update.h   the object update step's shared values: fire request, tow
//              point, grudges
//   steering.h the steering block, rate-limited turns, the steering entry,
//              the maneuver steering and terrain following
//   motion.h   the motion steps, their helpers and the efficiencies
//   standing.h objects standing on others: the attached lists
//   update_standins.h  stand-ins of the steps the update calls, with
//              their call record
// The class-type groups are functions of the class record (gamedata/objdef.h).
#include "dynamics/anomaly.h"
#include "dynamics/blasts.h"
#include "dynamics/cloak.h"
#include "dynamics/craft_navigate.h"
#include "dynamics/crash.h"
#include "dynamics/crash_avoid.h"
#include "dynamics/crash_response.h"
#include "dynamics/damage.h"
#include "dynamics/events.h"
#include "dynamics/explosions.h"
#include "dynamics/factory.h"
#include "dynamics/fleet_join.h"
#include "dynamics/fleet.h"
#include "dynamics/gun_mounts.h"
#include "dynamics/handles.h"
#include "dynamics/lists_epoch.h"
#include "dynamics/image.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/model_effects.h"
#include "dynamics/model_tags.h"
#include "dynamics/jink.h"
#include "dynamics/jump_transit.h"
#include "dynamics/launch_services.h"
#include "dynamics/names.h"
#include "dynamics/navigation.h"
#include "dynamics/orders.h"
#include "dynamics/patrol.h"
#include "dynamics/person_navigate.h"
#include "dynamics/placement.h"
#include "dynamics/object_setup.h"
#include "dynamics/ray_test.h"
#include "dynamics/relations.h"
#include "dynamics/scoring.h"
#include "dynamics/shuttle_craft.h"
#include "dynamics/tow_checks.h"
#include "dynamics/trail_markers.h"
#include "dynamics/motion.h"
#include "dynamics/net_motion.h"
#include "dynamics/standing.h"
#include "dynamics/steering.h"
#include "dynamics/surface_contact.h"
#include "dynamics/update.h"
#include "dynamics/update_standins.h"
#include "dynamics/weapons.h"
