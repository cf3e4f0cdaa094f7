#pragma once
// The script interpreter: one handler of an object script runs for an
// object called self, its conditions deciding which blocks run, its actions
// taking effect one after another until the body ends or "return" is met.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct dynamic;

// Handler runs nest (a "signal" of delay 0 runs user-event handlers at
// once); a run deeper than this is dropped with a "SCRIPT ERROR" line, so a
// script that signals itself cannot overflow the stack.
inline constexpr int script_max_depth = 16;
// How deep the running handlers nest now.
extern int script_run_depth;

// Runs the handler whose header lies at `header` in self's script.
void script_run(dynamic* self, size_t header);
// "navigate on planet": the point (x, y) of map zone `zone` of the planet
// below the object, `height_feet` up, joins its path list (a new list when
// `new_path`) with `key`, as a landing point when `land`; the object then
// follows its path (state 8, order 13). False, and nothing changed, when
// the terrain knows no such zone.
bool script_navigate_on_planet(dynamic& object, const char* zone, float x, float y, int32_t height_feet, int16_t key,
                               bool land, bool new_path);
// The record after the one at `at` in self's script (a skip record jumps
// over its block, logged "Script for %s skipping\n"), or -1 where the walk
// ends (also for a jump past the script's end).
long script_step(dynamic* self, size_t at);
// The log text of the action record at `at`: its name; "Launch ..." with
// the eight operands, "Set Weather %d", "Set TOD", "Set Sound ..." for 63
// and 138-140; "(%d)" for any other code.
std::string script_action_text(std::span<const uint8_t> script, size_t at);

// Actions whose subsystem is not built yet record here, one line each
// ("add_store 2049 2 10 3 11", "fly_to 2048" ...), the latest 256 kept.
extern std::vector<std::string> script_deferred_calls;
// The weather number scripts set (0-6).
extern int32_t script_weather;
// Minutes the scripts' time-of-day action adds to the game minute counter
// on every planet (0 after a restart).
extern int32_t planet_day_offset;
// The day offset that turns a local time of `local` minutes into `wanted`
// on a planet whose day lasts `day_length` minutes (0 counts as 1,440):
// the day length times the forward difference, a fraction of 1,440.
int32_t planet_day_offset_for(int32_t wanted, int32_t local, int32_t day_length);
