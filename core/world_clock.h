#pragma once
// The clocks of the main loop and its fixed 100 ms world tick (milliseconds
// unless said otherwise). The application's main loop advances them; they
// live here, below everything, because the multiplayer layer times its
// messages by them and sets them from the server's time.
#include <cstdint>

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
extern int loop_exit_state;       // 0 running, 1 quit, 2 end of game, 3 back without saving, 4 end (client)

// The multiplayer code's name for the tick clock: milliseconds of whole world
// ticks since the main loop began, the clock of every network timer.
inline int& tick_clock_ms = consumed_ms;

// How far `later` lies after `earlier` on a millisecond clock. The int32
// tick clock wraps after 24.8 days, so due times compare by this wrapping
// difference, never by their raw values.
inline int32_t clock_after(int32_t later, int32_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}
