#pragma once
// The status of the player's craft slots as the HUD shows them: slot 0 the
// carrier, 1-16 the fighters, 17-32 the shuttles, 33-48 the ground
// vehicles.
constexpr int slot_status_unmanned = 17;  // ready, but nobody to man it

// The slot's status code: 10 for the carrier, the craft record's status
// for the others, 17 for a ready craft without crew; 0 outside 0..48 and
// without a command state.
int craft_slot_status(int slot);
// The palette colour of a slot's status.
int hud_status_color(int slot);
int hud_status_color_of(int status);
// The text of a ground vehicle's status (index 0-15).
const char* hud_oc_status_text(int oc);
