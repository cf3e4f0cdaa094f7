#pragma once
// The player's craft actions that are members of `craft_record` (shields,
// engines, reactor, engaged state: world/craft_actions.cpp), the display
// glitches they set, and stand-ins for the rest (all stop, cloak off, tow
// release) and for the launch of a carrier's fighter or support craft, until
// the player actions and the launches land: each replaces its entry here.
// Every stand-in call is recorded; the stand-ins change only the fields their
// callers rely on, and speak no voice.
#include <string>
#include <vector>

struct craft_record;

// Each of the craft's three five-byte glitch arrays, entry by entry, takes
// rand() mod (max + 1) (its low byte). A negative maximum writes zeros.
void craft_randomize_glitches(craft_record& craft, int max);

// Current speed and speed demand 0.
void craft_all_stop(craft_record& craft);
// Starts the cloak's fade in (`cloak_disengage`).
void craft_cloak_off(craft_record& craft);
// Drops the towed object: both links cleared.
void craft_release_tow(craft_record& craft);
// The launch of the fighter or support craft of a craft-record slot.
void launch_fighter(int slot);
void launch_support_craft(int slot);

// "all_stop 0", "cloak_off 0", "release_tow 0" (the record's slot), "launch_fighter 3",
// "launch_support_craft 17", and "region_clear" of the script events
// (world/script_events.h); the latest 256 are kept.
extern std::vector<std::string> craft_action_calls;
