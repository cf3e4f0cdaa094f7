/*
 * Defines the clocks the main loop advances, each set here to its value before the loop starts.
 */
#include "core/world_clock.h"

int consumed_ms = 0;
int real_ms = 0;
int frame_ms = 100;
int tick_ms = 100;
uint32_t frame_end_ms = 0;
int game_clock_ms = 0;
int minute_countdown = 60000;
int minute_counter = 0;
int campaign_countdown = 12000;
uint8_t campaign_due = 0;
uint8_t campaign_enabled = 0;
int clock_catch_up = 0;
int loop_exit_state = 0;
