#pragma once
// Two diagnostic key commands (only while the debug log is open): a field of
// cargo pods around the player and its removal.
struct dynamic;

// 14 pods of the "CARGO1.3D" class around `player` in its region (nothing
// when the class list has no such class).
void debug_spawn_cargo_field(dynamic& player);
// Vanishes every object of the player's region whose class is one of the 13
// starting at the "CARGO1.3D" class.
void debug_clear_cargo_pods(dynamic& player);
