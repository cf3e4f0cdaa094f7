#pragma once
// The throttle, target and ship-action keys the key dispatchers hand over:
// number keys (throttle by percent, radar-mask bits, a ground vehicle's
// guns), the radar mode key, clear target, the jump and the tow request.

struct waypoint_set;

// The speed the last number key chose (flight control reads it).
extern double throttle_key_speed;

// The number key of index 0..9 (key 1 .. key 0); false when not taken.
bool throttle_key(int index);
// The requested speed from the percent table {1, 5, 10, 20, 35, 50, 67, 75,
// 100, 0}; indexes outside 0..9 do nothing.
void player_throttle_percent(int index);
// The T key.
void radar_mode_key();
// The X key.
void target_clear_key();
// The jump towards the current target.
void jump_key();
// Asks the high command for a tug (the carrier only).
void tow_request();
// The main loop's watch of the tug's arrival minute.
void tow_arrival_check();
// Steps the set back one waypoint: from the finished state (a negative
// index) to the last waypoint of the list. False, with the index kept, when
// the waypoint stepped to is empty (or there is none before the first).
bool waypoint_set_previous(waypoint_set& set);
// Fills the command state's `player_reactor_stop` with
// `craft_record::reactor_stop` on the player's craft.
void ship_keys_install();

// Start values (tests).
void ship_keys_reset();
