#pragma once
// The key dispatcher of the game view while the player walks on foot (the
// player's craft record is the body): the key loop and many rows it shares
// with the craft keys, the on-foot commands of the configuration (postures,
// gestures, weapons, grenades, medikit, toolkit) with their repeat timers, the
// postures of held keypad keys, and the DIE helmet display, without which the
// person's radar, navigation and visual-data keys do nothing.
#include <cstdint>

// Milliseconds during which keys are ignored after a station service ended.
extern int station_key_block_ms;
// The wheel movement of the last poll, for the on-foot flight control (0
// while the right or middle button is held).
extern int foot_mouse_wheel;

// One frame of key handling on foot (the main loop's).
void on_foot_key_dispatch();
// The codes the on-foot tables hold (tests walk them).
bool on_foot_key_has_row(int code);

// Start values (tests and a new run).
void on_foot_keys_reset();
