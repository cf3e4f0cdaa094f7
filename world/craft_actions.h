#pragma once
// Stand-ins for the craft actions of the player's side (all stop, engines
// stop, reactor stop, cloak off, tow release), the launch of a carrier's
// fighter or support craft, until the craft actions and the launches land: each
// replaces its entry here. Every call is recorded; the actions change only
// the fields their callers rely on, and speak no voice.
#include <string>
#include <vector>

struct craft_record;

// Current speed and speed demand 0.
void craft_all_stop(craft_record& craft);
// Engines off and current speed 0 (nothing when they are off).
void craft_engines_stop(craft_record& craft);
// Engines on (the crew and reactor checks come with the craft actions).
void craft_engines_start(craft_record& craft);
// A running reactor: engines stop, tow release, cloak off, reactor off.
void craft_reactor_stop(craft_record& craft);
// Starts the cloak's fade in (`cloak_disengage`).
void craft_cloak_off(craft_record& craft);
// Drops the towed object: both links cleared.
void craft_release_tow(craft_record& craft);
// The launch of the fighter or support craft of a craft-record slot.
void launch_fighter(int slot);
void launch_support_craft(int slot);

// "all_stop 0", "engines_stop 0", "engines_start 0", "reactor_stop 0", "cloak_off 0",
// "release_tow 0" (the record's slot), "launch_fighter 3",
// "launch_support_craft 17", and "region_clear" of the script events
// (world/script_events.h); the latest 256 are kept.
extern std::vector<std::string> craft_action_calls;
