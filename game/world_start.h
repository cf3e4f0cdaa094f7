#pragma once
// The world restart as the application runs it: the hooks the restart needs
// of the application (player craft, clocks, loading screens, the per-game
// state of the views), filled at start-up; the loading screen itself.

// Fills `restart_import` (world/restart.h) with the application's entries.
void restart_hooks_install();
// A loading screen: on a console the corner text as a console line; else,
// once the renderer is ready, one 2D frame (opaque black, the text centred
// in font slot 9, the corner text at the bottom right in slot 6).
void show_loading_screen(const char* text, const char* corner);
// Fills the operations the object code, the factory and the world take
// from the game (clocks, player craft, ids, the restart's hooks); WinMain
// and the headless world runner call it.
void world_imports_install(bool multiplayer);

// A world without the shell, the window or a drawing renderer (the world
// runner, benchmarks): in the current folder (a working folder), start-up's
// data steps as init takes them (the five resource sets, the tables, the
// classes and definitions, the region list, the craft records, a player
// object, the relation tables, the console renderer) and the world imports.
// The static set-up (craft records, waypoint sets, resource sets,
// configuration) must have run. False when a resource set does not open.
bool world_headless_open(bool multiplayer);
// Flushes the world and frees what world_headless_open made; the view and
// the tactical map go back to a fresh process's.
void world_headless_close();
