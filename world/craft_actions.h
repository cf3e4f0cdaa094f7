#pragma once
// The player's craft actions that are members of `craft_record` (shields,
// engines, reactor, engaged state, tractor, tow and cloak:
// world/craft_actions.cpp) and the display glitches they set.
#include <cstdint>
#include <string>
#include <vector>

struct craft_record;
struct dynamic;

// Each of the craft's three five-byte glitch arrays, entry by entry, takes
// rand() mod (max + 1) (its low byte). A negative maximum writes zeros.
void craft_randomize_glitches(craft_record& craft, int max);

// Derelict, or in a disabling maneuver: beached (7), under water (11),
// floating (8) unless the class may, on the seabed (12) unless the class
// rests there (flag 0x10).
bool object_is_disabled(const dynamic& object);
// Asks for energy on one of the craft's five rates (index 0..4): the amount
// x 256 / the rate's period joins its demand, per millisecond of the world
// tick when the rate has a time constant. Amounts below 1 and rates with
// period 0 add nothing.
void craft_add_rate(craft_record& craft, int index, int32_t amount);
// The world tick's length in ms.
inline constexpr int32_t world_tick_ms = 100;

// "region_clear" of the script events
// (world/script_events.h); the latest 256 are kept.
extern std::vector<std::string> craft_action_calls;
