#pragma once
// The cloaking device: engaging through a silver shimmer (3 s, 0.1 s after a
// saved game), disengaging (1.5 s), switching at once, disturbances by hits,
// collisions and launches, the flicker, and the carrier crew's detection of
// cloaked objects in the player's region.
//
// `cloak_state`: 0 off, 1 engaging, 2 on, 3 disengaging, 4 re-engage after a
// saved game.
#include <cstdint>

struct dynamic;

inline constexpr int cloak_off = 0, cloak_engaging = 1, cloak_on = 2, cloak_disengaging = 3, cloak_reengage = 4;
// `event_bits`: the shimmer runs.
inline constexpr uint8_t event_shimmer = 0x20;
// The craft record's bit of the HUD's cloak-flicker indicator (`craft_bits`).
inline constexpr uint8_t craft_cloak_flicker = 0x20;

// Starts the fade out (ignored while engaging or on).
void cloak_engage(dynamic& object);
// Starts the fade in, or switches off at once without a shimmer or during a
// transit; ignored while off or disengaging. Returns the new state.
int cloak_disengage(dynamic& object);
// On at once, dropped as everyone's target.
void cloak_now(dynamic& object);
// Off at once.
void cloak_off_now(dynamic& object);
// A saved game keeps no fade: engaging or on become re-engage, disengaging off.
void cloak_after_load(dynamic& object);
// A hit, collision or launch disturbs an engaging, engaged or re-engaging cloak.
void cloak_interrupt(dynamic& object);
// Once per update of the object, with the world tick's length.
void cloak_update(dynamic& object, int32_t tick_ms);
