#pragma once
// The frame loop of a game run and its fixed 100 ms world tick. Game time
// advances in 100 ms ticks while frames run at any rate: at most one tick a
// frame, and a lag of more than one tick is dropped down to its remainder.
#include <cstdint>

#include "core/core.h"
#include "multiplayer/multiplayer.h"

// ---- the clocks (milliseconds unless said otherwise) ----
// The world clocks themselves (consumed_ms, real_ms, frame_ms, tick_ms, the
// minute and campaign clocks, loop_exit_state) live in core/world_clock.h.
constexpr int periodic_counter_count = 11;
extern int periodic_counters[periodic_counter_count];
extern float tick_ramp;           // rises by 0.01 a tick up to 1.0
extern int tenth_counter;
extern int blink_bit;
extern int blink_on;

// The clock of frames and ticks (platform::elapsed_ms; tests give their own).
extern uint32_t (*loop_clock)();

// Runs one game run; returns loop_exit_state.
int main_loop();
// One frame of the run: 1 to go on, 0 to leave (main_loop_enter first).
int main_loop_frame();
// Rebalances the gamer's power when its balance is negative (a world tick step).
void power_balance_check();
// One 100 ms simulation step.
void world_tick();
// The fixed-tick step of a frame: true (and one world tick) when the lag of
// real time over consumed time has reached a whole tick; any further whole
// ticks of lag are dropped, the remainder stays.
bool frame_tick_step();
// Ends a frame: frame_ms from the clock, real_ms grows by it, the blink
// values follow the minute countdown.
void frame_measure();
// The entry values of a run's clocks (consumed and real time 0, frame 100).
void main_loop_enter();
// For a multiplayer client in a session: keeps the world going during long
// waits in front-end loops.
void pump_mp_tick();
// Counts the radar sweep down by `ms` (back to its period below 0); the
// sweep crossing its rebuild mark on a planet surface, outside the tactical
// map, marks the contact list for rebuilding.
void radar_sweep_step(int ms);
// The approach beep: while the player's craft (not a person) approaches its
// target (states 2 and 3) outside the external and tactical-map views, the
// beep's countdown runs down by `ms`; at 0, within `proximity_beep_reach` of
// the target's hull, "BEEP11.WAV" sounds from the target's side and the next
// one waits distance / 25 + 50 ms. Returns the pan it sounded at (-1 left ..
// 1 right), or `proximity_beep_silent`.
constexpr float proximity_beep_silent = -2.0f;
constexpr double proximity_beep_reach = 50000.0;
extern int proximity_beep_ms;
float proximity_beep_step(int ms);
// Milliseconds of real time until the next tick is due (0 when due now).
int ms_to_next_tick();
// What the multiplayer sessions call back (main loop, world start, pump, wait).
mp_host_hook_table main_loop_mp_hooks();

// Puts the clocks back to their start values (tests).
void main_loop_reset();
