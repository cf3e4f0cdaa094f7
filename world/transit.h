#pragma once
// Moves between regions: the one operation every jump, launch, planetfall
// and climb goes through (`transit_object_to_region`), the jumps through
// gates and into nulspace (`transit_jump`), the player's jump commands, the
// arrival voice and the craft's planet location (world/transit.cpp).
//
// What the moves need of the floors above (the tactical map, the scene's
// flash and stars, the HUD's route and contact list) goes through
// `transit_import` (world/craft_docking.h), which start-up fills.
#include "core/core.h"

struct dynamic;
struct region;
struct region_location;

// Moves `object` from region `from` (null: it is in no list yet) into `to`
// (null: it is only unlinked) at `position`, facing `look_at`: what it
// carries and tows goes along, what must not survive the move is reset, the
// leave and enter lines are logged and announced by the carrier's probes.
void transit_object_to_region(dynamic* object, const vec3d& position, const vec3d& look_at, region* from,
                              region* to);

// The jump of `object` through `location` (a jump point of kind 4, 5 or 6)
// or, without one, into the region `name` ("nulspace" when null). A
// location without links, or of another kind, does nothing.
void transit_jump(dynamic* object, const region_location* location, const char* name);
// The player's jump through the targeted jump point.
void transit_jump_to_target();
// The player's hyperspace jump command: the refusals on the radio in order,
// else the carrier jumps to the navigation target's region.
void transit_hyperspace_request();
// The player moves to a random base of the player's side and docks there;
// with no eligible base the radio says so and nothing moves.
void transit_select_destination();
// A carrier or fighter (craft records 0..16) reached its goal: the arrival
// line on the radio and its manoeuvre.
void transit_arrival_voice(dynamic& craft);

// The craft's planet location: the cached one, else the planet of its
// surface region, else the parent region's location leading down to it,
// else the first such location of the loaded regions; null without any.
region_location* planet_location(const dynamic& craft);
// Caches `location` in the craft's record (nothing for other objects).
void set_planet_location(dynamic& craft, region_location* location);

// The object's model emitter (bit 0x10 of its state bits) with its tag's
// smoke; nothing when already in the wanted state.
void show_model(dynamic& object);
void hide_model(dynamic& object);

// The radio texts of the move, as the last move formatted them (tests and
// the headless run read them): "%s has left %s", "%s has entered %s".
extern char transit_message[256];
