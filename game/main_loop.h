#pragma once
// The frame loop of a game run and its fixed 100 ms world tick. Game time
// advances in 100 ms ticks while frames run at any rate: at most one tick a
// frame, and a lag of more than one tick is dropped down to its remainder.
#include <cstdint>

#include "multiplayer/multiplayer.h"

// ---- the clocks (milliseconds unless said otherwise) ----
extern int consumed_ms;      // game time handed to world ticks in this run
extern int real_ms;          // real time of the frames of this run
extern int frame_ms;         // the last frame's length (100 at loop start)
extern int tick_ms;          // always 100
extern uint32_t frame_end_ms;  // the clock at the end of the last frame
extern int game_clock_ms;
extern int minute_countdown;  // ms left in the current game minute
extern int minute_counter;    // game minutes elapsed
extern int campaign_countdown;
extern uint8_t campaign_due;
extern uint8_t campaign_enabled;  // set by the client's clock synchronisation
extern int clock_catch_up;        // ms the local game clock is ahead of the server's
constexpr int periodic_counter_count = 11;
extern int periodic_counters[periodic_counter_count];
extern float tick_ramp;           // rises by 0.01 a tick up to 1.0
extern int tenth_counter;
extern int blink_bit;
extern int blink_on;
extern int loop_exit_state;       // 0 running, 1 quit, 2 end of game, 3 back without saving, 4 end (client)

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
// Milliseconds of real time until the next tick is due (0 when due now).
int ms_to_next_tick();
// What the multiplayer sessions call back (main loop, world start, pump, wait).
mp_host_hook_table main_loop_mp_hooks();

// Puts the clocks back to their start values (tests).
void main_loop_reset();
